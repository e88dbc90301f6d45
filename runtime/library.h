// Finding files along the library search list (LD_LIBRARY_PATH, PATH, then the working directory), and loading
// libraries that present an entry table (see vek/library.h).
#pragma once

#include <vek/library.h>

#include <memory>

#include "runtime/export.h"

// A new copy of the search list, its folders separated by ':', or null. FreePathMem releases it.
VEK_EXPORT char* TokenizePath();
VEK_EXPORT void FreePathMem(char* list);

// The text behind the NUL that ends `entry`.
VEK_EXPORT char* NextPathToken(char* entry);

// Looks for a file as named and then along the list. Answers 1 with its path in `name`, which has `size` bytes, or 0.
VEK_EXPORT int FindFilter(char* name, int16_t size);

// Opens a file as named or else along the list, and answers its descriptor or -1.
VEK_EXPORT int uloPathOpen(const char* name, int flags);

// Loads a library and tells it its own path. On failure it says why on standard output and answers null.
VEK_EXPORT UnxSharedLib* UnxLoadSharedLib(const char* path);

// The address of the entry with this name, or null.
VEK_EXPORT void* UnxGetProcAddr(const UnxSharedLib* library, const char* name);

// Unloads a library, which may be null.
VEK_EXPORT void UnxFreeSharedLib(UnxSharedLib* library);

struct FreeLibrary {
  void operator()(UnxSharedLib* library) const { UnxFreeSharedLib(library); }
};
using OwnedLibrary = std::unique_ptr<UnxSharedLib, FreeLibrary>;

// An entry as a pointer of its real type.
template <class Pointer>
Pointer find_entry(const UnxSharedLib* library, const char* name) {
  return reinterpret_cast<Pointer>(UnxGetProcAddr(library, name));
}
