// What several operators need to know of any object: whether it equals another, and how it reads as text.
#pragma once

#include <cstdint>
#include <string>

#include "interp/keyed_index.h"
#include "interp/object.h"
#include "runtime/numeric.h"

// Arrays may contain themselves, or share their parts so often that a walk would never end. `==` and `writeobject`
// give up with `limitcheck` after this many elements; `bind` stops there and leaves the rest as it is. `bind` walks an
// array again only where it meets it nearer the top, so only parts that overlap without being the same array take it
// so far.
constexpr int64_t kMaxElementsWalked = int64_t{1} << 22;

// How deep `==` and `writeobject` follow arrays and dictionaries.
constexpr int kMaxWrittenDepth = 100;

// The entries of a dictionary, or the length of a string, name or array.
inline int member_count(const PSObject& object) {
  return object.type == PSTYPE_DICT ? object.dictionary()->count : object.length;
}

// A number as an integer: a real loses its fraction, and stops at the ends of the range.
inline int32_t whole_part(const PSObject& number) {
  return number.type == PSTYPE_REAL ? saturate<int32_t>(number.real()) : number.integer();
}

// Gives two numbers the same type: when either is a real, both are.
inline void psexnum(PSObject* a, PSObject* b) {
  if (a->type == b->type) return;
  ps_make_real(a);
  ps_make_real(b);
}

// `eq`: numbers by value, strings and names by text, everything else by identity.
inline bool psobjeq(const PSObject& a, const PSObject& b) {
  if (a.is_text() && b.is_text()) return a.text() == b.text();
  if (a.type == b.type && a.type != PSTYPE_REAL) return a.value == b.value;
  return a.is_number() && b.is_number() && a.number() == b.number();
}

// The text that `cvs` makes of an object.
std::string pscvs(const PSObject& object);

// `==`: writes an object to the standard output as it would stand in a program, and ends the line. The interpreter's
// private types print as nothing: alone, they answer 1 and store no error; within an array, they are left out.
int psobjprint(const PSObject& object);
