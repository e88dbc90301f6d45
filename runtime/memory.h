// Memory handles (see vek/memory.h for their layout), and plain heap blocks. A handle's data never moves by itself, so
// locking only finds the data and unlocking does nothing.
#pragma once

#include <vek/memory.h>

#include <cstddef>
#include <memory>

#include "runtime/export.h"

// A handle with `size` zero bytes of data; when memory is out it says so on standard output and answers null.
VEK_EXPORT MemoryHandle GlobalAlloc(uint32_t flags, uint32_t size);

// The data of a handle; null for null.
VEK_EXPORT void* GlobalLock(MemoryHandle handle);
VEK_EXPORT int GlobalUnlock(MemoryHandle handle);

// Frees a handle, which may be null, and answers null.
VEK_EXPORT MemoryHandle GlobalFree(MemoryHandle handle);

// Moves the data into a new handle of another size. On failure it answers null and the old handle stays as it was.
VEK_EXPORT MemoryHandle GlobalReAlloc(MemoryHandle handle, uint32_t size, uint32_t flags);

// The handle whose data GlobalLock answered.
VEK_EXPORT MemoryHandle GlobalHandle(const void* data);

// The size that was asked for.
VEK_EXPORT uint32_t GlobalSize(MemoryHandle handle);

// There is nothing to compact: claims that the wanted bytes are free.
VEK_EXPORT uint32_t GlobalCompact(uint32_t wanted);

// A handle over the caller's memory, which stays the caller's.
VEK_EXPORT MemoryHandle GlobalPointerToHandle(void* data, uint32_t size);

// The same operations for callers that keep the data pointer in place of the handle. Size 0 means no block.
VEK_EXPORT void* uloPtrGlobalAlloc(uint32_t size);
VEK_EXPORT void* uloPtrGlobalFree(void* data);
VEK_EXPORT void* uloPtrGlobalReAlloc(void* data, uint32_t size, uint32_t flags);
VEK_EXPORT MemoryHandle uloPtrGlobalHandle(const void* data);

// A zero-filled block of the C heap, or null.
VEK_EXPORT void* memalloc(size_t size);

// Frees a block of the C heap, if there is one, and clears the pointer to it.
VEK_EXPORT int if_free(void** block);

struct FreeHandle {
  void operator()(MemoryHandle handle) const { GlobalFree(handle); }
};
using OwnedHandle = std::unique_ptr<GlobalHeader, FreeHandle>;

// The data of a handle that holds a T.
template <class T>
T* lock_as(MemoryHandle handle) {
  return static_cast<T*>(GlobalLock(handle));
}
