// Operators on arrays and strings, and those that take any container. Access is enforced on `put` into a string and on
// stores into arrays, and nowhere else.

#include <array>
#include <map>
#include <utility>

#include "base/budget.h"
#include "graphics/gstate.h"
#include "interp/dictionary.h"
#include "interp/object_utilities.h"
#include "interp/operator_list.h"
#include "interp/vm.h"
#include "interp/wildcard.h"
#include "operators/operator_table.h"
#include "operators/results.h"

namespace {

constexpr PSTypeMask kContainer = kArray | kString | kDictionary;
constexpr size_t kMaxBindDepth = 32;

// count -> array of nulls
int op_array() {
  PSObject *count, array;
  if (psopget1(kInteger, &count, 0) || psacreat(&array, 0, count->integer())) return 1;
  return replace_operands(1, array);
}

// count -> string of zeros
int op_string() {
  PSObject* count;
  if (psopget1(kInteger, &count, 0)) return 1;
  if (count->integer() < 0 || count->integer() > kMaxLength) return fail(PSERR_LIMITCHECK);
  return replace_operands(1, ps_string(psalloc(count->integer()), count->integer()));
}

// array|string|dict|name -> count
int op_length() {
  PSObject* object;
  return psopget1(kContainer | kName, &object, 0) || replace_operands(1, ps_int(member_count(*object)));
}

int check_index(const PSObject& container, const PSObject& index) {
  return psverify(kInteger, index) || (!container.holds_range(index.integer(), 1) && fail(PSERR_RANGECHECK));
}

// array|string|dict key -> value
int op_get() {
  PSObject* container;
  if (psopget1(kContainer, &container, 1)) return 1;
  const PSObject& key = container[1];
  if (container->type == PSTYPE_DICT) {
    const PSObject* const value = psdsrch(container->dictionary(), key);
    return value ? replace_operands(2, *value) : fail(PSERR_UNDEFINED);
  }
  if (check_index(*container, key)) return 1;
  if (container->type == PSTYPE_ARRAY) return replace_operands(2, container->elements()[key.integer()]);
  return replace_operands(2, ps_int(container->bytes()[key.integer()]));
}

int put_byte(const PSObject& string, int32_t index, const PSObject& value) {
  if (psverify(kInteger, value)) return 1;
  if (string.access() != PSACCESS_UNLIMITED) return fail(PSERR_INVALIDACCESS);
  string.bytes()[index] = static_cast<uint8_t>(value.integer());
  return 0;
}

// array|string|dict key value ->
int op_put() {
  PSObject* container;
  if (psopget1(kContainer, &container, 2)) return 1;
  const PSObject &key = container[1], &value = container[2];
  if (container->type == PSTYPE_DICT) return define_checked(container->dictionary(), key, value) || psopdec(3);
  if (check_index(*container, key)) return 1;
  if (container->type == PSTYPE_ARRAY) return psaput(*container, key.integer(), value) || psopdec(3);
  return put_byte(*container, key.integer(), value) || psopdec(3);
}

// string|array index count -> interval that shares the operand's storage
int op_getinterval() {
  PSObject *whole, *index, *count;
  if (psopget3(kString | kArray, kInteger, kInteger, &whole, &index, &count, 2)) return 1;
  if (whole->type == PSTYPE_ARRAY) return psagetin(*whole, index->integer(), count->integer(), whole) || psopdec(2);
  if (!whole->holds_range(index->integer(), count->integer())) return fail(PSERR_RANGECHECK);
  return replace_operands(3, whole->interval(index->integer(), count->integer()));
}

// string|array index source ->
int op_putinterval() {
  PSObject *whole, *index, *source;
  if (psopget3(kString | kArray, kInteger, kString | kArray, &whole, &index, &source, 2)) return 1;
  if (whole->type != source->type) return fail(PSERR_TYPECHECK);
  if (whole->type == PSTYPE_ARRAY) return psaputin(*whole, index->integer(), source->elements()) || psopdec(3);
  if (!whole->holds_range(index->integer(), source->length)) return fail(PSERR_RANGECHECK);
  PSObject target = whole->interval(index->integer(), source->length);
  return store_prefix(&target, source->text()) || psopdec(3);
}

// array -> its elements, and the array
int op_aload() {
  PSObject* operand;
  if (psopget1(kArray, &operand, 0)) return 1;
  const PSObject array = *operand;
  if (!psc->opstack.has_room(array.length)) return fail(PSERR_STACKOVERFLOW);
  psopdec(1);
  psc->opstack.append(array.elements());
  return pspush(array);
}

// a1 ... an array -> array, with these n elements
int op_astore() {
  PSObject *array, *first;
  if (psopget1(kArray, &array, 0) || psopget(&first, array->length)) return 1;
  if (array->length == 0) return 0;
  return psaputin(*array, 0, {first, array}) || replace_operands(array->length + 1, *array);
}

int copy_operands(const PSObject* operand) {
  const int32_t count = operand->integer();
  if (count < 0 || count >= psc->opstack.count) return fail(PSERR_RANGECHECK);
  if (!psc->opstack.has_room(count - 1)) return fail(PSERR_STACKOVERFLOW);
  psopdec(1);
  psc->opstack.append({operand - count, operand});
  return 0;
}

int copy_entries(const PixIndex* source, PixIndex* destination) {
  for (int position = 0; const DictEntry* entry = dictionary_entry(source, position); ++position) {
    poll_work();
    if (psdadd(destination, entry->key, entry->value)) return 1;
  }
  return 0;
}

int copy_contents(const PSObject& source, PSObject* destination) {
  switch (source.type) {
    case PSTYPE_ARRAY: return store_prefix(destination, source.elements());
    case PSTYPE_STRING: return store_prefix(destination, source.text());
    case PSTYPE_DICT: return copy_entries(source.dictionary(), destination->dictionary());
    default: store_gstate(*destination, load_gstate(source)); return 0;
  }
}

// a1 ... an n -> a1 ... an a1 ... an
// source destination -> the part of the destination that was filled
int op_copy() {
  PSObject *source, *top;
  if (psopget1(kInteger | kContainer | kGState, &top, 0)) return 1;
  if (top->type == PSTYPE_INTEGER) return copy_operands(top);
  if (psopget1(kTypeBits[top->type], &source, 1) || copy_contents(*source, top)) return 1;
  return replace_operands(2, *top);
}

enum class Anchor { kAnywhere, kAtStart };

// string seek -> post match pre true, or string false; an anchored search gives no `pre`
template <Anchor kAnchor>
int pssrch() {
  PSObject *string, *seek;
  if (psopget2(kString, kString, &string, &seek, 1)) return 1;
  const std::string_view text = kAnchor == Anchor::kAtStart ? string->text().substr(0, seek->length) : string->text();
  poll_work(1 + text.size());
  const size_t start = text.find(seek->text());
  if (start == text.npos) return replace_operands(1, ps_bool(false));
  const uint8_t* const bytes = string->bytes().data();
  const size_t end = start + seek->length;
  const PSObject post = ps_string(bytes + end, string->length - end), match = ps_string(bytes + start, seek->length);
  if (kAnchor == Anchor::kAtStart) return replace_operands(2, {post, match, ps_bool(true)});
  return replace_operands(2, {post, match, ps_string(bytes, start), ps_bool(true)});
}

// string|name pattern -> string|name bool
int op_wild() {
  PSObject *text, *pattern;
  if (psopget2(kString | kName, kString, &text, &pattern, 1)) return 1;
  return replace_operands(1, ps_bool(ps_wild(text->text(), pattern->text())));
}

// The prolog's procedures are bound as it makes them, and after that they are the interpreter's own, which no document
// changes; so bind leaves them as they are.
bool leaves_alone(const PSObject& array) { return array.is_prolog_code() && !psc->making_prolog; }

int bind_name(const PSObject& array, int32_t index) {
  const PSObject* const value = find_operator(array.elements()[index]);
  return value && psaput(array, index, *value);
}

// proc -> proc, with the names of operators in it and in its arrays replaced by the operators
// Arrays nested deeper than kMaxBindDepth stay as they are. An array is walked again only where it is met nearer the
// top than before, so a procedure that contains itself, or that shares its parts many times over, is soon done. Parts
// that differ only in where they begin or end are no longer the same array, so the walk still has its limit: past it,
// what has not been walked stays as it is.
int op_bind() {
  struct Position {
    PSObject array;
    int32_t next = 0;
  };
  using Storage = std::pair<uint64_t, uint16_t>;  // an array's first element and length
  PSObject* procedure;
  if (psopget1(kArray, &procedure, 0)) return 1;
  if (leaves_alone(*procedure)) return 0;
  std::array<Position, kMaxBindDepth> enclosing;
  // The least depth at which each array was walked. The document decides how many there are, so they are charged.
  std::map<Storage, size_t, std::less<>, ChargedAllocator<std::pair<const Storage, size_t>>> nearest_walk;
  size_t depth = 0;
  Position here{*procedure};
  nearest_walk.try_emplace({here.array.value, here.array.length}, 0);
  for (int64_t steps = 0; steps < kMaxElementsWalked; ++steps) {
    poll_work();
    if (here.next == here.array.length) {
      if (depth == 0) return 0;
      here = enclosing[--depth];
      continue;
    }
    const int32_t index = here.next++;
    const PSObject element = here.array.elements()[index];
    if (element.type == PSTYPE_NAME && element.is_executable() && bind_name(here.array, index)) return 1;
    if (element.type != PSTYPE_ARRAY || element.length == 0 || depth == kMaxBindDepth || leaves_alone(element))
      continue;
    const auto [walk, first] = nearest_walk.try_emplace({element.value, element.length}, depth + 1);
    if (!first && walk->second <= depth + 1) continue;
    walk->second = depth + 1;
    enclosing[depth++] = std::exchange(here, {element});
  }
  return 0;  // what is left stays as it is, as the arrays beyond the depth do
}

constexpr OperatorEntry kEntries[] = {
    {OP_ARRAY, op_array},
    {OP_STRING, op_string},
    {OP_LENGTH, op_length},
    {OP_GET, op_get},
    {OP_PUT, op_put},
    {OP_GETINTERVAL, op_getinterval},
    {OP_PUTINTERVAL, op_putinterval},
    {OP_ALOAD, op_aload},
    {OP_ASTORE, op_astore},
    {OP_COPY, op_copy},
    {OP_SEARCH, pssrch<Anchor::kAnywhere>},
    {OP_ANCHORSEARCH, pssrch<Anchor::kAtStart>},
    {OP_WILD, op_wild},
    {OP_BIND, op_bind},
};

}  // namespace

const OperatorFamily kContainerOperators = kEntries;
