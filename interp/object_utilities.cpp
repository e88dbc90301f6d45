/*
 * Turns objects into text, as a bare value for `cvs` and as program syntax for `==`. psobjprint
 * starts a walk in which print_object and print_array call each other, writing as they go. One
 * element budget is shared by the whole walk, and the nesting depth is kept in the context. When
 * either runs out the walk fails with `limitcheck`, and what has been written by then stays
 * written.
 */
#include "interp/object_utilities.h"

#include <charconv>

#include "base/scope_exit.h"
#include "interp/file_support.h"
#include "interp/operator_list.h"

namespace {

constexpr int kDecimals = 6;

// The point stays, so that the text still reads as a real.
std::string real_text(float value) {
  char digits[64];
  std::string text(digits, std::to_chars(digits, std::end(digits), value, std::chars_format::fixed, kDecimals).ptr);
  // 0.5 is first 0.500000 and ends as 0.5, while 3 ends as `3.`. The erasing stops at the point,
  // so zeros of the whole part are not reached.
  text.erase(text.find_last_not_of('0') + 1);
  return text;
}

std::string string_syntax(Bytes bytes) {
  std::string text = "(";
  for (const uint8_t byte : bytes) {
    if (byte >= ' ' && byte <= '~') {
      text += static_cast<char>(byte);
    } else {
      text += '\\';
      // Three octal digits, highest first: byte 10 becomes \012.
      for (const int shift : {6, 3, 0}) text += static_cast<char>('0' + (byte >> shift & 7));
    }
  }
  return text += ')';
}

// Empty for an array, and for a type that has no printed form.
std::string syntax_of(const PSObject& object) {
  switch (object.type) {
    case PSTYPE_INTEGER:
    case PSTYPE_REAL:
    case PSTYPE_BOOLEAN: return pscvs(object);
    case PSTYPE_NULL: return "null";
    case PSTYPE_MARK: return "-mark-";
    case PSTYPE_DICT: return "-dict-";
    case PSTYPE_FILE: return "-file-";
    case PSTYPE_SAVE: return "-save-";
    case PSTYPE_GSTATE: return "-gstate-";
    case PSTYPE_NAME: return std::string(object.is_executable() ? "" : "/") += object.text();
    case PSTYPE_STRING: return string_syntax(object.bytes());
    case PSTYPE_OPERATOR: return std::string("--").append(psopnam(object.integer())).append("--");
    default: return {};
  }
}

int print_object(const PSObject& object, int64_t* elements_left);

int print_array(const PSObject& array, int64_t* elements_left) {
  // An array that contains itself ends here, after kMaxWrittenDepth levels. The scoped value takes
  // the depth back on every return, also when an element fails.
  if (psc->print_depth >= kMaxWrittenDepth) return fail(PSERR_LIMITCHECK);
  const ScopedValue depth(psc->print_depth, psc->print_depth + 1);
  psfprint(array.is_executable() ? "{" : "[");
  std::string_view separator;
  for (const PSObject& element : array.elements()) {
    psfprint(std::exchange(separator, " "));
    if (print_object(element, elements_left)) return 1;
  }
  psfprint(array.is_executable() ? "}" : "]");
  return 0;
}

int print_object(const PSObject& object, int64_t* elements_left) {
  poll_work(1 + object.length);
  // The charge is made before anything is written, and covers the object and its length. Elements
  // are charged again on their own visit: an array of three integers costs 4 + 3 = 7.
  if ((*elements_left -= 1 + object.length) < 0) return fail(PSERR_LIMITCHECK);
  if (object.type == PSTYPE_ARRAY) return print_array(object, elements_left);
  psfprint(syntax_of(object));
  return 0;
}

}  // namespace

std::string pscvs(const PSObject& object) {
  switch (object.type) {
    case PSTYPE_INTEGER: return std::to_string(object.integer());
    case PSTYPE_REAL: return real_text(object.real());
    case PSTYPE_BOOLEAN: return object.boolean() ? "true" : "false";
    case PSTYPE_STRING:
    case PSTYPE_NAME: return std::string(object.text());
    default: return "--nostringval--";
  }
}

// Keep this in step with syntax_of, which gives an empty text for whatever it does not list.
// Arrays are here as well because print_object handles them before it asks syntax_of.
bool has_printed_form(const PSObject& object) {
  switch (object.type) {
    case PSTYPE_INTEGER:
    case PSTYPE_REAL:
    case PSTYPE_BOOLEAN:
    case PSTYPE_NULL:
    case PSTYPE_MARK:
    case PSTYPE_DICT:
    case PSTYPE_FILE:
    case PSTYPE_SAVE:
    case PSTYPE_GSTATE:
    case PSTYPE_NAME:
    case PSTYPE_STRING:
    case PSTYPE_OPERATOR:
    case PSTYPE_ARRAY: return true;
    default: return false;
  }
}

int psobjprint(const PSObject& object) {
  if (!has_printed_form(object)) return 1;
  int64_t elements_left = kMaxElementsWalked;
  if (print_object(object, &elements_left)) return 1;
  psfprint("\n");
  return 0;
}
