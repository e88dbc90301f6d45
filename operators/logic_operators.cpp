// Comparisons, and the operators on booleans and bits.

#include <functional>

#include "interp/object_utilities.h"
#include "operators/operator_table.h"
#include "operators/results.h"

namespace {

// a b -> bool
template <bool kWhenEqual>
int test_equality() {
  PSObject* a;
  if (psopget(&a, 1)) return 1;
  if (a->type == PSTYPE_STRING) poll_bytes(a->length);
  return replace_operands(2, ps_bool(psobjeq(a[0], a[1]) == kWhenEqual));
}

// Kept apart so that comparing numbers calls nothing.
template <class Relation>
[[gnu::noinline]] int compare_strings(const PSObject& a, const PSObject& b) {
  if (a.type != b.type) return fail(PSERR_TYPECHECK);
  poll_bytes(a.length);
  return replace_operands(2, ps_bool(Relation()(a.text(), b.text())));
}

template <class Relation>
bool compare_numbers(const PSObject& a, const PSObject& b) {
  const bool are_integers = a.type == PSTYPE_INTEGER && b.type == PSTYPE_INTEGER;
  return are_integers ? Relation()(a.integer(), b.integer()) : Relation()(a.number(), b.number());
}

// a b -> whether two numbers, or two strings, stand in the relation
template <class Relation>
int psobjcmp() {
  // Two numbers, the commonest operands, need no checked fetch; anything else, an error included, takes the general
  // way.
  const PsStack& stack = psc->opstack;
  if (stack.count >= 2 && stack.top(1).is_number() && stack.top().is_number()) [[likely]]
    return replace_operands(2, ps_bool(compare_numbers<Relation>(stack.top(1), stack.top())));
  PSObject *a, *b;
  if (psopget2(kNumber | kString, kNumber | kString, &a, &b, 1)) return 1;
  if (a->type == PSTYPE_STRING || b->type == PSTYPE_STRING) return compare_strings<Relation>(*a, *b);
  return replace_operands(2, ps_bool(compare_numbers<Relation>(*a, *b)));
}

// a b -> two booleans combined, or two integers bit by bit
template <class Operation>
int combine_bits() {
  // Likewise two operands of one accepted type.
  const PsStack& stack = psc->opstack;
  if (stack.count >= 2) [[likely]] {
    const PSObject& first = stack.top(1);
    const PSObject& second = stack.top();
    if (first.type == second.type && (first.type == PSTYPE_BOOLEAN || first.type == PSTYPE_INTEGER)) {
      return replace_operands(2, simple_object(first.type, Operation()(first.integer(), second.integer())));
    }
  }
  PSObject *a, *b;
  if (psopget2(kInteger | kBoolean, kInteger | kBoolean, &a, &b, 1)) return 1;
  if (a->type != b->type) return fail(PSERR_TYPECHECK);
  return replace_operands(2, simple_object(a->type, Operation()(a->integer(), b->integer())));
}

// bool|integer -> its opposite, or its bits inverted
int op_not() {
  PSObject* operand;
  if (psopget1(kInteger | kBoolean, &operand, 0)) return 1;
  *operand = operand->type == PSTYPE_BOOLEAN ? ps_bool(!operand->boolean()) : ps_int(~operand->integer());
  return 0;
}

// -> the constant
int op_true() { return pspush(ps_bool(true)); }
int op_false() { return pspush(ps_bool(false)); }
int op_null() { return pspush(ps_null()); }

constexpr OperatorEntry kEntries[] = {
    {OP_EQ, test_equality<true>},
    {OP_NE, test_equality<false>},
    {OP_GE, psobjcmp<std::greater_equal<>>},
    {OP_GT, psobjcmp<std::greater<>>},
    {OP_LE, psobjcmp<std::less_equal<>>},
    {OP_LT, psobjcmp<std::less<>>},
    {OP_AND, combine_bits<std::bit_and<>>},
    {OP_OR, combine_bits<std::bit_or<>>},
    {OP_XOR, combine_bits<std::bit_xor<>>},
    {OP_NOT, op_not},
    {OP_TRUE, op_true},
    {OP_FALSE, op_false},
    {OP_NULL, op_null},
};

}  // namespace

const OperatorFamily kLogicOperators = kEntries;
