// What virtual memory keeps beside its block tables. Only vm.cpp and save.cpp look inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "interp/context.h"

// The unused end of the block from which allocations are being cut.
struct VMRoom {
  std::span<std::byte> free;
  size_t block_size = 0;
};

struct VMRegistry {
  struct Finalizer {
    int32_t block_number;
    void* block;
    void (*finalize)(void* block);
  };

  struct StringStream {
    Ref<FFs> stream;        // unused once nobody else holds it
    uint32_t newest_stamp;  // when it was opened
  };

  int64_t block_bytes = 0;
  VMRoom global_room;
  VMRoom local_rooms[kSaveLevelSlots];         // saves share no block
  std::map<uintptr_t, uint32_t> global_sizes;  // by the block's address
  std::vector<Finalizer> finalizers;           // oldest first
  std::vector<StringStream> string_streams;    // oldest first
};

// Finalizes and frees the local blocks from number `mark` on.
void free_local_blocks(int32_t mark);
