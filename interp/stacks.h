// The operand and execution stacks, and the checked fetches with which operators take their operands.
//
// Depth 0 is the top. A pop only lowers the count, so a popped entry keeps its bytes until the next push; the stacks
// never move. A fetched pointer addresses the entry itself: copy the object before running anything of the document's.
#pragma once

#include <array>

#include "interp/context.h"

// The set of operand types that a fetch accepts.
using PSTypeMask = uint32_t;
constexpr PSTypeMask kInteger = 1 << 0;
constexpr PSTypeMask kReal = 1 << 1;
constexpr PSTypeMask kBoolean = 1 << 2;
constexpr PSTypeMask kString = 1 << 3;
constexpr PSTypeMask kName = 1 << 4;
constexpr PSTypeMask kDictionary = 1 << 5;
constexpr PSTypeMask kSave = 1 << 6;
constexpr PSTypeMask kArray = 1 << 7;
constexpr PSTypeMask kFile = 1 << 8;
constexpr PSTypeMask kGState = 1 << 9;
constexpr PSTypeMask kNull = 1 << 10;
constexpr PSTypeMask kMark = 1 << 11;
constexpr PSTypeMask kNumber = kInteger | kReal;

inline constexpr auto kTypeBits = [] {
  std::array<uint16_t, 256> bits{};
  int bit = 0;
  for (const PSType type : {PSTYPE_INTEGER, PSTYPE_REAL, PSTYPE_BOOLEAN, PSTYPE_STRING, PSTYPE_NAME, PSTYPE_DICT,
                            PSTYPE_SAVE, PSTYPE_ARRAY, PSTYPE_FILE, PSTYPE_GSTATE, PSTYPE_NULL, PSTYPE_MARK}) {
    bits[type] = 1 << bit++;
  }
  return bits;
}();

inline bool has_type(const PSObject& object, PSTypeMask mask) { return kTypeBits[object.type] & mask; }

// Fails with `typecheck` unless the object's type is in the mask.
inline int psverify(PSTypeMask mask, const PSObject& object) {
  return has_type(object, mask) ? 0 : fail(PSERR_TYPECHECK);
}

// Pushes beyond the limit, where may_go_beyond allows it (interp/room.h). Fails with `error` otherwise.
[[gnu::noinline]] int push_beyond_limit(PsStack& stack, const PSObject& object, PsError error);

// Pushes an operand.
inline int pspush(PSObject object) {
  PsStack& stack = psc->opstack;
  if (!stack.within_limit(1)) [[unlikely]]
    return push_beyond_limit(stack, object, PSERR_STACKOVERFLOW);
  stack.base[stack.count++] = object;
  return 0;
}

// Pushes several operands, all or none.
int pspush(std::initializer_list<PSObject> objects);

// Pops `count` operands, all or none.
inline int psopdec(int count) {
  if (count < 0) return fail(PSERR_UNREGISTERED);
  if (count > psc->opstack.count) return fail(PSERR_STACKUNDERFLOW);
  psc->opstack.count -= count;
  return 0;
}

// Fetches the operand at a depth, which is not negative.
inline int psopget(PSObject** operand, int depth) {
  if (depth >= psc->opstack.count) return fail(PSERR_STACKUNDERFLOW);
  *operand = &psc->opstack.top(depth);
  return 0;
}

// Fetch and check one, two or three neighbouring operands, the first of them at `depth`. The topmost is checked first.
inline int psopget1(PSTypeMask mask, PSObject** operand, int depth) {
  return psopget(operand, depth) || psverify(mask, **operand);
}
inline int psopget2(PSTypeMask mask0, PSTypeMask mask1, PSObject** first, PSObject** second, int depth) {
  return psopget1(mask1, second, depth - 1) || psopget1(mask0, first, depth);
}
inline int psopget3(PSTypeMask mask0, PSTypeMask mask1, PSTypeMask mask2, PSObject** first, PSObject** second,
                    PSObject** third, int depth) {
  return psopget2(mask1, mask2, second, third, depth - 1) || psopget1(mask0, first, depth);
}

// Fetches an executable array.
inline int fetch_procedure(PSObject** operand, int depth) {
  return psopget(operand, depth) || (!(*operand)->is_procedure() && fail(PSERR_TYPECHECK));
}

// Reads neighbouring numbers as reals, deepest first; the last of them lies at `depth`. Nothing is popped.
inline int fetch_numbers(std::span<float> numbers, int depth = 0) {
  for (size_t i = numbers.size(); i-- > 0; ++depth) {
    PSObject* operand;
    if (psopget1(kNumber, &operand, depth)) return 1;
    numbers[i] = operand->number();
  }
  return 0;
}

// The depth of the topmost literal mark of a kind, which is the number of operands above it, or -1. An executable mark
// is a bracket taken out of a procedure as data.
int find_mark(PSMarkKind kind);

// Pushes on the execution stack.
inline int psxpush(PSObject object) {
  PsStack& stack = psc->exstack;
  if (!stack.within_limit(1)) [[unlikely]]
    return push_beyond_limit(stack, object, PSERR_EXECSTACKOVERFLOW);
  stack.base[stack.count++] = object;
  return 0;
}

// Pops `count` entries of the execution stack. Too few is a failure without an error code.
inline int psxdec(int count) {
  if (count < 0) return fail(PSERR_UNREGISTERED);
  if (count > psc->exstack.count) return 1;
  psc->exstack.count -= count;
  return 0;
}

// Fetches the entry of the execution stack at a depth. None there is a failure without an error code.
inline int psxget(PSObject** entry, int depth) {
  if (depth >= psc->exstack.count) return 1;
  *entry = &psc->exstack.top(depth);
  return 0;
}
