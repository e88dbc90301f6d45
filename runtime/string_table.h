// String tables: numbered texts, kept as one resource. Their source has a line "number|text|" for each text. A stored
// entry is its size, its id, a zero word and the text with its NUL, padded to whole words; the last size is negated.
#pragma once

#include <cstdint>

#include "runtime/export.h"
#include "runtime/resource.h"

// An entry in memory. Its text follows it.
struct UloStringEntry {
  int32_t size;  // as stored
  uint32_t id;
  UloStringEntry* next;

  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
};

// The first entry of a table; null when the table is missing, empty or damaged. `length`, which may be null, receives
// the stored bytes.
VEK_EXPORT UloStringEntry* uloLoadStringTable(const char* file, uint32_t id, uint32_t* length);

// Frees a loaded table by its first entry. Answers 1 when it did.
VEK_EXPORT int uloFreeStringTable(UloStringEntry* first);

// Makes a resource from a source file, without entries when that does not open. Null when memory is out.
VEK_EXPORT UloResource* uloCompileStringTable(const char* source, uint32_t id);

// Prints a table's entries on standard output, under a heading on standard error.
VEK_EXPORT void uloListStringTable(const char* file, uint32_t id, int hex);

// Writes a table as source into the file "<base>.S_<id>", and prints the command that compiles it back.
VEK_EXPORT void uloStripStringTable(const char* file, const char* base, uint32_t id, int hex);

// The entry of a source line, to be released with free; null for a line without text.
VEK_EXPORT UloStringEntry* ParseString(const char* line);

// Appends an entry to a list, which may be null, and answers the list.
VEK_EXPORT UloStringEntry* STAddNode(UloStringEntry* list, UloStringEntry* entry);
