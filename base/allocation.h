// Allocation that traps in place of answering null, and the growable element buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "runtime/export.h"

// A zero-filled heap block, released with free.
void* pMAlloc(size_t size);

// Resizes a block of pMAlloc. A grown part is not cleared; after a trap the old block is still the caller's.
void* pReAlloc(void* block, size_t size);

// Copies bytes between ranges that may overlap.
VEK_EXPORT void pMemMove(void* destination, const void* source, uint32_t count);

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};

// Owns a block that is released with free.
template <class T>
using HeapBlock = std::unique_ptr<T, FreeBlock>;

// An array of fixed-size elements that grows by about a kilobyte at a time.
struct BUF {
  uint32_t element_size;
  uint32_t capacity;  // in elements
  void* data;
};

// Makes a buffer without storage.
BUF* BUF_New(uint32_t element_size);

// Frees the storage and the record.
void BUF_Delete(BUF* buffer);

// The present storage, null before the first growth.
inline void* BUF_Ptr(const BUF* buffer) { return buffer->data; }

// Makes room for `count` elements and answers the storage, which may have moved.
void* BUF_Need(BUF* buffer, int32_t count);
