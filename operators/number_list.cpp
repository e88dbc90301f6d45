/*
 * Reads numbers out of an array or an encoded string, choosing by the operand's type; push relies
 * on get for each number.
 */
#include "operators/number_list.h"

#include "interp/array.h"
#include "interp/binary_tokens.h"

int NumberList::size() const {
  return source_.type == PSTYPE_ARRAY ? source_.length : PSCAN_GetHomoNElements(source_.bytes());
}

int NumberList::get(int index, PSObject* number, PsError unreadable) const {
  poll_work();
  if (source_.type == PSTYPE_ARRAY) return psaget(source_, index, number) || psverify(kNumber, *number);
  // A malformed string has size -1 and skips this test, so it reports `unreadable` instead.
  if (size() >= 0 && index >= size()) return fail(PSERR_RANGECHECK);
  return PSCAN_GetHomoNumber(source_.bytes(), index, number) < 0 ? fail(unreadable) : 0;
}

int NumberList::push(int first, int count) const {
  for (int index = first; index < first + count; ++index) {
    PSObject number;
    if (get(index, &number) || pspush(number)) return 1;
  }
  return 0;
}
