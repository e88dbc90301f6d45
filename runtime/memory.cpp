#include "runtime/memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/numeric.h"

namespace {

constexpr size_t kDataAlignment = 8;
constexpr uint32_t kCompactedBytes = 0x10000;

// Room for the header, the data, and the alignment before and behind it.
size_t block_size(uint32_t size) { return round_up(sizeof(GlobalHeader) + kDataAlignment - 1 + size, kDataAlignment); }

}  // namespace

MemoryHandle GlobalAlloc(uint32_t flags, uint32_t size) {
  const auto handle = static_cast<MemoryHandle>(std::calloc(block_size(size), 1));
  if (!handle) {
    std::printf("GlobalAlloc function failed due to insufficient memory: needs %ld bytes memory!!\n",
                static_cast<long>(block_size(size)));
    errno = ENOMEM;
    return nullptr;
  }
  const auto address = reinterpret_cast<uintptr_t>(handle);
  handle->size = size;
  handle->flags = flags;
  handle->data_offset = static_cast<uint8_t>(round_up(address + sizeof(GlobalHeader), kDataAlignment) - address);
  handle->data = reinterpret_cast<uint8_t*>(handle) + handle->data_offset;
  return handle;
}

void* GlobalLock(MemoryHandle handle) {
  if (!handle) return nullptr;
  // The byte before wrapped memory is not ours to write, however near the header it happens to lie.
  if (handle->data == reinterpret_cast<uint8_t*>(handle) + handle->data_offset) handle->data[-1] = handle->data_offset;
  return handle->data;
}

int GlobalUnlock(MemoryHandle) { return 0; }

MemoryHandle GlobalFree(MemoryHandle handle) {
  std::free(handle);
  return nullptr;
}

MemoryHandle GlobalReAlloc(MemoryHandle handle, uint32_t size, uint32_t flags) {
  const MemoryHandle resized = GlobalAlloc(flags, size);
  if (!resized || !handle) return resized;
  std::copy_n(handle->data, std::min(size, handle->size), resized->data);
  GlobalFree(handle);
  return resized;
}

MemoryHandle GlobalHandle(const void* data) {
  if (!data) return nullptr;
  const auto bytes = static_cast<uint8_t*>(const_cast<void*>(data));
  return reinterpret_cast<MemoryHandle>(bytes - bytes[-1]);
}

uint32_t GlobalSize(MemoryHandle handle) { return handle ? handle->size : 0; }

uint32_t GlobalCompact(uint32_t wanted) { return wanted ? wanted : kCompactedBytes; }

MemoryHandle GlobalPointerToHandle(void* data, uint32_t size) {
  const auto handle = static_cast<MemoryHandle>(memalloc(sizeof(GlobalHeader)));
  if (!handle) return nullptr;
  handle->size = size;
  handle->data = static_cast<uint8_t*>(data);
  handle->data_offset = sizeof(GlobalHeader);
  return handle;
}

void* uloPtrGlobalAlloc(uint32_t size) { return size ? GlobalLock(GlobalAlloc(VEK_MEMORY_FLAGS, size)) : nullptr; }

void* uloPtrGlobalFree(void* data) { return GlobalFree(GlobalHandle(data)); }

void* uloPtrGlobalReAlloc(void* data, uint32_t size, uint32_t flags) {
  if (!data) return uloPtrGlobalAlloc(size);
  if (size == 0) return uloPtrGlobalFree(data);
  return GlobalLock(GlobalReAlloc(GlobalHandle(data), size, flags));
}

MemoryHandle uloPtrGlobalHandle(const void* data) { return GlobalHandle(data); }

void* memalloc(size_t size) { return std::calloc(std::max<size_t>(size, 1), 1); }

int if_free(void** block) {
  std::free(std::exchange(*block, nullptr));
  return 0;
}
