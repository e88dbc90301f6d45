/*
 * Wraps the C allocator so that a failed request becomes a trap, and builds on it a buffer whose
 * capacity grows in whole steps.
 */
#include "base/allocation.h"

#include <algorithm>
#include <cstring>

#include "base/trap.h"
#include "runtime/numeric.h"

namespace {

constexpr size_t kGranuleBytes = 1024;

void* or_trap(void* block) {
  if (!block) ERR_Trap("Sys", ERR_NOMEMORY);
  return block;
}

}  // namespace

// The C library may answer null for no bytes, which would look like a failure.
void* pMAlloc(size_t size) { return or_trap(std::calloc(1, std::max<size_t>(size, 1))); }

void* pReAlloc(void* block, size_t size) { return or_trap(std::realloc(block, std::max<size_t>(size, 1))); }

void pMemMove(void* destination, const void* source, uint32_t count) { std::memmove(destination, source, count); }

BUF* BUF_New(uint32_t element_size) { return new BUF{std::max(element_size, 1u), 0, nullptr}; }

void BUF_Delete(BUF* buffer) {
  std::free(buffer->data);
  delete buffer;
}

void* BUF_Need(BUF* buffer, int32_t count) {
  if (count < 1 || static_cast<uint32_t>(count) <= buffer->capacity) return buffer->data;
  // The step is as many elements as fit in 1024 bytes, but at least one: with 24-byte elements it
  // is 42, so a request for 43 makes room for 84.
  const size_t needed = round_up(count, std::max<size_t>(kGranuleBytes / buffer->element_size, 1));
  const size_t bytes = needed * buffer->element_size;
  buffer->data = buffer->data ? pReAlloc(buffer->data, bytes) : pMAlloc(bytes);
  // Set last, so that a trap above leaves the old storage and capacity matching.
  buffer->capacity = static_cast<uint32_t>(needed);
  return buffer->data;
}
