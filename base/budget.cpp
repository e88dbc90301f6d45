/*
 * Keeps one running total that charge and refund move; charged_alloc stores each block's share in
 * a header before it, so charged_free can refund without being told the size.
 */
#include "base/budget.h"

#include <cstdlib>
#include <new>

#include "base/poll.h"

namespace {

// Stands in front of a block of charged_alloc.
struct alignas(std::max_align_t) BlockHeader {
  size_t charged;
};

size_t charged_bytes = 0;

bool try_charge(size_t bytes) {
  // Subtracting first avoids the wrap that adding a huge request to the total could cause.
  if (bytes > kMaxChargedBytes - charged_bytes) return false;
  charged_bytes += bytes;
  count_bytes(bytes);
  return true;
}

}  // namespace

void charge(size_t bytes) {
  if (!try_charge(bytes)) throw std::bad_alloc();
}

void refund(size_t bytes) noexcept { charged_bytes -= bytes; }

void* charged_alloc(size_t size) noexcept {
  const size_t total = sizeof(BlockHeader) + size;
  // A sum below `size` has wrapped around.
  if (total < size || !try_charge(total)) return nullptr;
  if (void* const block = std::malloc(total)) return new (block) BlockHeader{total} + 1;
  refund(total);
  return nullptr;
}

void charged_free(void* block) noexcept {
  if (!block) return;
  BlockHeader* const header = static_cast<BlockHeader*>(block) - 1;
  refund(header->charged);
  std::free(header);
}
