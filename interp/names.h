// The name table. Every name object points at the one interned copy of its text, so equal names have equal values.
// In front of each text lies a record that caches where the dictionary stack last found the name.
#pragma once

#include <string_view>

#include "interp/context.h"

struct NameRecord {
  uint64_t epoch;  // the rest holds while this equals the context's lookup_epoch
  PixIndex* owner;
  DictEntry* entry;
};

// The record of a name object.
inline NameRecord& name_record(const PSObject& name) { return static_cast<NameRecord*>(name.storage())[-1]; }

// Make the empty table, and free what it holds outside virtual memory.
void psnamini();
void psnamfin();

// The interned copy of a text without NULs. One that is not in the table is added, or without `create` gives null.
const char* psname(std::string_view text, bool create);
