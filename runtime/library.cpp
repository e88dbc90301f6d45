#include "runtime/library.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/descriptor.h"
#include "runtime/memory.h"
#include "runtime/system_failure.h"
#include "runtime/text.h"

namespace {

const char* variable_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

bool opens(const char* path) { return static_cast<bool>(OwnedDescriptor(open(path, O_RDONLY | O_CLOEXEC))); }

// Offers the name's path in each folder of the search list until `accept` takes one.
template <class Accept>
bool search(const char* name, Accept accept) {
  const std::unique_ptr<char, decltype(&FreePathMem)> list(TokenizePath(), FreePathMem);
  if (!list) return false;
  char* const end = list.get() + std::strlen(list.get());
  std::replace(list.get(), end, ':', '\0');
  for (char* folder = list.get(); folder < end; folder = NextPathToken(folder)) {
    char path[PATH_MAX];
    if (*folder && std::snprintf(path, sizeof path, "%s/%s", folder, name) < PATH_MAX && accept(path)) return true;
  }
  return false;
}

UnxSharedLib* fail_to_load(const char* path, const char* reason) {
  std::printf("(ULO) Shared Lib Error occurred while loading [%s]: %s\n", path, reason ? reason : "");
  return nullptr;
}

}  // namespace

char* TokenizePath() {
  const char* libraries = variable_or("LD_LIBRARY_PATH", "/usr/lib");
  const char* programs = variable_or("PATH", "/bin");
  const size_t size = std::strlen(libraries) + std::strlen(programs) + sizeof "::.";
  const auto list = static_cast<char*>(memalloc(size));
  if (list) std::snprintf(list, size, "%s:%s:.", libraries, programs);
  return list;
}

void FreePathMem(char* list) { std::free(list); }

char* NextPathToken(char* entry) { return entry + std::strlen(entry) + 1; }

int FindFilter(char* name, int16_t size) {
  const std::span<char> field(name, std::max<int>(size, 0));
  if (!opens(name)) return search(name, [&](const char* path) { return opens(path) && store_whole(field, path); });
  // The dynamic loader would search for a bare name, and might find another file.
  const size_t length = std::strlen(name);
  if (name[0] != '/' && length + sizeof "./" <= field.size()) {
    std::memmove(name + 2, name, length + 1);
    std::memcpy(name, "./", 2);
  }
  return 1;
}

int uloPathOpen(const char* name, int flags) {
  int descriptor = -1;
  const auto try_path = [&](const char* path) { return (descriptor = open(path, flags | O_CLOEXEC, 0666)) >= 0; };
  if (!try_path(name) && !system_failed()) search(name, try_path);
  return descriptor;
}

UnxSharedLib* UnxLoadSharedLib(const char* path) {
  OwnedLibrary library(static_cast<UnxSharedLib*>(memalloc(sizeof(UnxSharedLib))));
  if (!library) return nullptr;
  library->handle = dlopen(path, RTLD_LAZY);
  if (!library->handle) return fail_to_load(path, dlerror());
  if (void* load_pointers = dlsym(library->handle, VEK_LOAD_POINTERS)) {
    reinterpret_cast<LoadPointersProc>(load_pointers)(library.get());
  }
  char* own_path = find_entry<char*>(library.get(), VEK_ENTRY_LIBRARY_PATH);
  if (own_path && !store_whole({own_path, VEK_PATH_SIZE}, path)) return fail_to_load(path, "the path is too long");
  return library.release();
}

void* UnxGetProcAddr(const UnxSharedLib* library, const char* name) {
  if (!library || !library->entries || !name) return nullptr;
  for (int i = 0; i < library->count; ++i) {
    const UnxProcEntry& entry = library->entries[i];
    if (entry.name && std::strcmp(entry.name, name) == 0) return entry.address;
  }
  return nullptr;
}

void UnxFreeSharedLib(UnxSharedLib* library) {
  if (library && library->handle) dlclose(library->handle);
  std::free(library);
}
