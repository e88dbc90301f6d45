// Several operators take many numbers in one operand: an array, or a string that encodes them as a binary token does.
#pragma once

#include "interp/errors.h"

class NumberList {
 public:
  // The source is an array or a string. Its elements are read when they are asked for.
  explicit NumberList(const PSObject& source) : source_(source) {}

  // How many numbers there are; -1 for a string that encodes none.
  int size() const;

  // Reads a number: `rangecheck` beyond the last, `typecheck` for any other element of an array, and `unreadable` for a
  // malformed string.
  int get(int index, PSObject* number, PsError unreadable = PSERR_TYPECHECK) const;

  // Pushes `count` numbers as operands, from `first` on.
  int push(int first, int count) const;

 private:
  PSObject source_;
};
