// Operators that read or change an object's type and attributes, and the conversions. Attributes belong to the one
// object; its other copies keep theirs.

#include <algorithm>
#include <charconv>

#include "interp/array.h"
#include "interp/number_syntax.h"
#include "interp/object_utilities.h"
#include "operators/operator_table.h"
#include "operators/results.h"
#include "runtime/numeric.h"
#include "runtime/text.h"

namespace {

constexpr PSTypeMask kWithAccess = kString | kDictionary | kArray | kFile;

// any -> name
int op_type() {
  PSObject* object;
  return psopget(&object, 0) || replace_operands(1, psobjtyp(*object));
}

// any -> any
int op_cvlit() {
  PSObject* object;
  return psopget(&object, 0) || replace_operands(1, object->without_attributes(PSATTR_EXEC));
}

// Whether an array that becomes executable becomes the prolog's code: while the prolog is being built, and where the
// prolog's code makes a closure of its own, which it has made read-only first so that no one can change it.
bool becomes_prolog_code(const PSObject& array) {
  return psc->making_prolog || (array.access() != PSACCESS_UNLIMITED && running_own_code());
}

// any -> any
int op_cvx() {
  PSObject* object;
  if (psopget(&object, 0)) return 1;
  const PSObject executable = object->with_attributes(PSATTR_EXEC);
  const bool prolog = object->type == PSTYPE_ARRAY && becomes_prolog_code(*object);
  return replace_operands(1, prolog ? as_prolog_code(executable) : executable);
}

// any -> bool
int op_xcheck() {
  PSObject* object;
  return psopget(&object, 0) || replace_operands(1, ps_bool(object->is_executable()));
}

// string|dict|array|file -> whether it is restricted no further than this
template <PSAccess kAccess>
int check_access() {
  PSObject* object;
  return psopget1(kWithAccess, &object, 0) || replace_operands(1, ps_bool(object->access() <= kAccess));
}

// string|dict|array|file -> the same, restricted at least so far
template <PSAccess kAccess>
int restrict_access() {
  PSObject* object;
  if (psopget1(kWithAccess, &object, 0)) return 1;
  *object = object->without_attributes(PSATTR_ACCESS).with_attributes(std::max(object->access(), kAccess));
  return 0;
}

int number_of(const PSObject& operand, PSObject* number) {
  *number = operand;
  if (operand.is_number()) return 0;
  poll_work(operand.length);
  return PSCAN_ParseNumber(operand.text(), number) == PSCAN_NONE ? fail(PSERR_SYNTAXERROR) : 0;
}

// number|string -> integer
int op_cvi() {
  PSObject *operand, number;
  if (psopget1(kNumber | kString, &operand, 0) || number_of(*operand, &number)) return 1;
  return replace_operands(1, ps_int(whole_part(number)));
}

// number|string -> real; unlike `cvi` it takes no blank before the digits
int op_cvr() {
  PSObject *operand, number;
  if (psopget1(kNumber | kString, &operand, 0) || number_of(*operand, &number)) return 1;
  if (operand->type == PSTYPE_STRING && operand->text().starts_with(' ')) return fail(PSERR_SYNTAXERROR);
  return replace_operands(1, ps_real(number.number()));
}

// string -> name
int op_cvn() {
  PSObject* string;
  if (psopget1(kString, &string, 0)) return 1;
  if (string->length > kMaxNameLength) return fail(PSERR_LIMITCHECK);
  return replace_operands(1, ps_name(string->text()).with_attributes(string->attributes & PSATTR_EXEC));
}

// any string -> substring with the object's text
int op_cvs() {
  PSObject *object, *string;
  if (psopget1(kString, &string, 0) || psopget(&object, 1)) return 1;
  return store_prefix(string, pscvs(*object)) || replace_operands(2, *string);
}

std::string unsigned_text(const PSObject& number, int radix) {
  const bool is_positive_real = number.type == PSTYPE_REAL && number.real() > 0;
  const uint32_t value = is_positive_real ? saturate<uint32_t>(number.real()) : whole_part(number);
  char digits[32];
  std::string text(digits, std::to_chars(digits, std::end(digits), value, radix).ptr);
  std::ranges::transform(text, text.begin(), to_upper);
  return text;
}

// number radix string -> substring with the number's digits
int op_cvrs() {
  PSObject *number, *base, *string;
  if (psopget3(kNumber, kInteger, kString, &number, &base, &string, 2)) return 1;
  const int32_t radix = base->integer();
  if (radix < kMinRadix || radix > kMaxRadix) return fail(PSERR_RANGECHECK);
  return store_prefix(string, radix == 10 ? pscvs(*number) : unsigned_text(*number, radix)) ||
         replace_operands(3, *string);
}

constexpr OperatorEntry kEntries[] = {
    {OP_TYPE, op_type},
    {OP_CVLIT, op_cvlit},
    {OP_CVX, op_cvx},
    {OP_XCHECK, op_xcheck},
    {OP_RCHECK, check_access<PSACCESS_READONLY>},
    {OP_WCHECK, check_access<PSACCESS_UNLIMITED>},
    {OP_READONLY, restrict_access<PSACCESS_READONLY>},
    {OP_EXECUTEONLY, restrict_access<PSACCESS_EXECUTEONLY>},
    {OP_NOACCESS, restrict_access<PSACCESS_NOACCESS>},
    {OP_CVI, op_cvi},
    {OP_CVR, op_cvr},
    {OP_CVN, op_cvn},
    {OP_CVS, op_cvs},
    {OP_CVRS, op_cvrs},
};

}  // namespace

const OperatorFamily kTypeOperators = kEntries;
