#include "writer/igzip.h"

#include <dlfcn.h>

#include <new>

namespace {

// Loaded once while the writer is, and unloaded with it. The writer serves one thread at a time.
void* library = nullptr;
Igzip functions{};

// A destructor function, unlike the destructor of a static object, takes no exit handler, which would cost a block of
// memory each time that the writer is loaded.
[[gnu::destructor]] void unload() {
  if (library) dlclose(library);
}

void load() {
  void* const handle = dlopen(VEK_IGZIP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::bad_alloc();
  const auto find = [handle]<class Function>(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
  };
  if (!find(functions.deflate_init, "isal_deflate_init") || !find(functions.deflate, "isal_deflate") ||
      !find(functions.crc32, "crc32_gzip_refl")) {
    dlclose(handle);
    throw std::bad_alloc();
  }
  library = handle;
}

}  // namespace

const Igzip& igzip() {
  if (!library) load();
  return functions;
}
