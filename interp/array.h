// Arrays. Elements are read through PSObject::elements(), but stored only through these functions, which keep the
// access rules and the journal.
#pragma once

#include <algorithm>
#include <span>

#include "interp/stacks.h"

// A new array of nulls in the current VM mode: `rangecheck` for a negative count, `limitcheck` for too large a one. A
// procedure made while the prolog is being built is the prolog's code.
int psacreat(PSObject* array, uint8_t attributes, int32_t count);

// The array as the prolog's code, which is read-only to all but the prolog that is being built (see interp/room.h).
inline PSObject as_prolog_code(const PSObject& array) {
  const PSAccess access = std::max(array.access(), PSACCESS_READONLY);
  return array.without_attributes(PSATTR_ACCESS).with_attributes(PSATTR_PROLOG | access);
}

// A new array of these elements.
int make_array(PSObject* array, std::span<const PSObject> elements, uint8_t attributes = 0);

// Copies out an element; `rangecheck` when there is none.
inline int psaget(const PSObject& array, int32_t index, PSObject* element) {
  if (!array.holds_range(index, 1)) return fail(PSERR_RANGECHECK);
  *element = array.elements()[index];
  return 0;
}

// The subarray that shares these elements.
int psagetin(const PSObject& array, int32_t index, int32_t count, PSObject* interval);

// Stores an element.
int psaput(const PSObject& array, int32_t index, const PSObject& value);

// Stores elements from an index on, the first one first.
int psaputin(const PSObject& array, int32_t index, std::span<const PSObject> values);
