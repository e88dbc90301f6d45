// How a library of the framework presents itself: it exports one function, fltLoadPointers, which tells the loader
// where its table of named entries is.
#ifndef VEK_LIBRARY_H
#define VEK_LIBRARY_H

#include <vek/contract.h>

typedef struct UnxProcEntry {
  const char* name;
  uint16_t ordinal;
  uint16_t reserved;
  void* address;  // of a function or of data
} UnxProcEntry;

// A loaded library. `count` may include a last slot with a null name, which is no entry.
typedef struct UnxSharedLib {
  void* handle;  // the dynamic loader's
  int16_t count;
  uint16_t reserved;
  const UnxProcEntry* entries;
} UnxSharedLib;

// Fills in `count` and `entries`.
typedef void (*LoadPointersProc)(UnxSharedLib* library);
#define VEK_LOAD_POINTERS "fltLoadPointers"

// A data entry of VEK_PATH_SIZE bytes, into which the loader writes the library's own path.
#define VEK_ENTRY_LIBRARY_PATH "szDLLName"

VEK_OFFSET(UnxProcEntry, ordinal, 4);
VEK_OFFSET(UnxProcEntry, address, 8);
VEK_SIZE(UnxProcEntry, 12);
VEK_OFFSET(UnxSharedLib, count, 4);
VEK_OFFSET(UnxSharedLib, entries, 8);
VEK_SIZE(UnxSharedLib, 12);

#endif
