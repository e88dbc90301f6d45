// Operators that rearrange the operand stack.

#include <algorithm>

#include "interp/stacks.h"
#include "operators/operator_table.h"

namespace {

// any ->
int op_pop() { return psopdec(1); }

// a b -> b a
int op_exch() {
  PSObject* below;
  if (psopget(&below, 1)) return 1;
  std::swap(below[0], below[1]);
  return 0;
}

// a -> a a
int op_dup() {
  PSObject* top;
  return psopget(&top, 0) || pspush(*top);
}

// an ... a0 n -> an ... a0 an
int op_index() {
  PSObject *depth, *wanted;
  if (psopget1(kInteger, &depth, 0)) return 1;
  if (depth->integer() < 0) return fail(PSERR_RANGECHECK);
  return psopdec(1) || psopget(&wanted, depth->integer()) || pspush(*wanted);
}

// a1 ... an n steps -> the n objects rotated towards the top
int op_roll() {
  PSObject *size, *steps;
  if (psopget2(kInteger, kInteger, &size, &steps, 1)) return 1;
  const int32_t count = size->integer();
  if (count < 0) return fail(PSERR_RANGECHECK);
  if (count == 0 || steps->integer() == 0) return psopdec(2);
  if (count > psc->opstack.count - 2) return fail(PSERR_STACKUNDERFLOW);
  const int32_t upwards = (steps->integer() % count + count) % count;
  std::rotate(size - count, size - upwards, size);
  return psopdec(2);
}

// any ... ->
int op_clear() { return psopdec(psc->opstack.count); }

// -> number of operands
int op_count() { return pspush(ps_int(psc->opstack.count)); }

// -> mark
int op_mark() { return pspush(ps_mark(PSMARK_MARK)); }

// mark any ... ->
int op_cleartomark() {
  const int above = find_mark(PSMARK_MARK);
  return above < 0 ? fail(PSERR_UNMATCHEDMARK) : psopdec(above + 1);
}

// mark a1 ... an -> mark a1 ... an n
int op_counttomark() {
  const int above = find_mark(PSMARK_MARK);
  return above < 0 ? fail(PSERR_UNMATCHEDMARK) : pspush(ps_int(above));
}

constexpr OperatorEntry kEntries[] = {
    {OP_POP, op_pop},
    {OP_EXCH, op_exch},
    {OP_DUP, op_dup},
    {OP_INDEX, op_index},
    {OP_ROLL, op_roll},
    {OP_CLEAR, op_clear},
    {OP_COUNT, op_count},
    {OP_MARK, op_mark},
    {OP_CLEARTOMARK, op_cleartomark},
    {OP_COUNTTOMARK, op_counttomark},
};

}  // namespace

const OperatorFamily kStackOperators = kEntries;
