#include "interp/vm.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/allocation.h"
#include "base/trap.h"
#include "interp/names.h"
#include "interp/vm_registry.h"
#include "runtime/numeric.h"
#include "streams/memory_stream.h"

namespace {

// `vmstatus` counts each allocation as this much larger than it is.
constexpr int64_t kNominalOverhead = 4;

constexpr size_t kAlignment = alignof(PSObject);

// Blocks start small, since many saves allocate next to nothing, and double up to the size of a huge page.
constexpr size_t kSmallestBlock = 512;
constexpr size_t kLargestBlock = 2 << 20;

// The address sanitizer can watch the bounds of an allocation only when it has a block to itself.
#ifdef VEK_SANITIZED
constexpr bool kShareBlocks = false;
#else
constexpr bool kShareBlocks = true;
#endif

// What the heap and the tables spend on a block, roughly.
constexpr int64_t kHiddenBlockCost = 48;

constexpr int32_t kDefaultOperandStackSize = 2000;
constexpr int32_t kDefaultExecutionStackSize = 250;
constexpr int32_t kDefaultDictionaryStackSize = 20;

// `extra` lies even beyond the room of the interpreter's own code.
bool build_stack(PsStack* stack, int32_t* setting, int32_t default_size, int reserve, int own_room, int extra = 0) {
  if (*setting == 0) *setting = default_size;
  stack->limit = static_cast<int16_t>(*setting);
  if (*setting < 1 || stack->limit < 1) return false;
  stack->reserve = reserve;
  stack->own_end = stack->limit + reserve + own_room;
  // Not cleared, so that a reserve costs nothing until it is used.
  stack->base = static_cast<PSObject*>(pReAlloc(nullptr, (stack->own_end + extra) * sizeof(PSObject)));
  return true;
}

// Most of the cost of fresh memory is in its page faults. So a block is cleared only as it is handed out, and the
// largest ones ask for a huge page, which takes just one.
void* allocate_block(size_t size) {
  const bool huge = size == kLargestBlock;
  void* const block = huge ? std::aligned_alloc(size, size) : std::malloc(size);
  if (!block) ERR_Trap("Sys", ERR_NOMEMORY);
  if (huge) madvise(block, size, MADV_HUGEPAGE);
  return block;
}

std::span<std::byte> add_block(size_t size, VMMode mode) {
  VMRegistry& registry = *psc->vm_registry;
  const int64_t in_use = registry.block_bytes + kHiddenBlockCost * (psc->global_blocks + psc->local_blocks);
  if (in_use + static_cast<int64_t>(size) > kMaxVMBytes) ERR_Trap("Sys", ERR_NOMEMORY);
  HeapBlock<void> owner(allocate_block(size));
  const bool global = mode == VMMODE_GLOBAL;
  psmaddblk(global ? &psc->global_blocks : &psc->local_blocks, global ? &psc->global_table : &psc->local_table,
            owner.get(), static_cast<uint32_t>(size));
  auto* const block = static_cast<std::byte*>(owner.release());
  registry.block_bytes += static_cast<int64_t>(size);
  if (global) registry.global_sizes.emplace(reinterpret_cast<uintptr_t>(block), size);
  return {block, size};
}

// A block's last byte is never handed out, so that an empty interval at the end of a string or array lies inside it.
void* allocate_in_new_block(size_t size, VMMode mode, VMRoom& room) {
  const size_t block_size = std::clamp(2 * room.block_size, kSmallestBlock, kLargestBlock);
  if (!kShareBlocks || size >= block_size / 2) return add_block(size + 1, mode).data();
  const std::span<std::byte> block = add_block(block_size, mode);
  room = {block.subspan(round_up(size, kAlignment)), block_size};
  return block.data();
}

}  // namespace

int psminit() {
  static_cast<PsRunState&>(*psc) = {};
  if (!build_stack(&psc->opstack, &psc->opstack_size, kDefaultOperandStackSize, kStackReserve, kOwnOperands,
                   kProcedureReserve) ||
      !build_stack(&psc->exstack, &psc->exstack_size, kDefaultExecutionStackSize, kStackReserve,
                   kOwnExecutionEntries) ||
      !build_stack(&psc->dictstack, &psc->dictstack_size, kDefaultDictionaryStackSize, kDictionaryStackReserve,
                   kOwnDictionaries)) {
    return 1;
  }
  psc->vm_registry = new VMRegistry;
  psc->global_vm_left = psc->local_vm_left = kNominalVMSize;
  psc->lookup_epoch = 1;
  psc->save_level = 1;
  psc->stamp = psc->last_stamp = psc->save_stamp[0] = 1;
  psc->save_gdepth[0] = -1;
  current_object_format() = 1;
  current_vm_mode() = VMMODE_GLOBAL;
  return 0;
}

void psmfin() {
  psnamfin();
  if (psc->vm_registry) free_local_blocks(0);
  psmfreeto(&psc->global_blocks, &psc->global_table, 0);
  delete std::exchange(psc->vm_registry, nullptr);
  for (PsStack* stack : {&psc->opstack, &psc->exstack, &psc->dictstack}) std::free(std::exchange(*stack, {}).base);
}

void* psalloc(size_t size) { return psalloc(size, current_vm_mode()); }

void* psalloc(size_t size, VMMode mode) {
  if (size > kMaxVMBytes) ERR_Trap("Sys", ERR_NOMEMORY);
  poll_bytes(size);
  const bool global = mode == VMMODE_GLOBAL;
  VMRoom& room = global ? psc->vm_registry->global_room : psc->vm_registry->local_rooms[psc->save_level - 1];
  // Arrays are compared by address, so even an empty one takes some room.
  const size_t taken = round_up(std::max<size_t>(size, 1), kAlignment);
  void* storage = room.free.data();
  if (taken < room.free.size()) {
    room.free = room.free.subspan(taken);
  } else {
    storage = allocate_in_new_block(std::max<size_t>(size, 1), mode, room);
  }
  (global ? psc->global_vm_left : psc->local_vm_left) -= static_cast<int64_t>(size) + kNominalOverhead;
  return std::memset(storage, 0, size);
}

void* psalloc_finalized(size_t size, void (*finalize)(void* block)) {
  void* const block = psalloc(size, VMMODE_LOCAL);
  psc->vm_registry->finalizers.push_back({psc->local_blocks - 1, block, finalize});
  return block;
}

void psmaddblk(int32_t* count, VMBlockTable** table, void* block, uint32_t size) {
  const int slot = *count % kVMChunkSize;
  if (slot == 0) *table = new VMBlockTable{*table, {}, {}};
  (*table)->blocks[slot] = block;
  (*table)->sizes[slot] = size;
  ++*count;
}

int64_t psmfreeto(int32_t* count, VMBlockTable** table, int32_t mark) {
  int64_t freed = 0;
  if (*count > mark) ++psc->array_changes;
  while (*count > mark) {
    const int slot = --*count % kVMChunkSize;
    std::free((*table)->blocks[slot]);
    freed += (*table)->sizes[slot];
    if (slot == 0) delete std::exchange(*table, (*table)->next);
  }
  return freed;
}

void free_local_blocks(int32_t mark) {
  auto& finalizers = psc->vm_registry->finalizers;
  for (; !finalizers.empty() && finalizers.back().block_number >= mark; finalizers.pop_back()) {
    finalizers.back().finalize(finalizers.back().block);
  }
  psc->vm_registry->block_bytes -= psmfreeto(&psc->local_blocks, &psc->local_table, mark);
}

bool psisglob(const void* pointer) {
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  const auto& sizes = psc->vm_registry->global_sizes;
  auto block = sizes.upper_bound(address);
  if (block == sizes.begin()) return false;
  --block;
  return address - block->first < block->second;
}

bool is_local(const PSObject& object) {
  if (!object.has_block()) return false;
  return object.type == PSTYPE_DICT ? object.dictionary()->vm_kind == VMMODE_LOCAL : !psisglob(object.storage());
}

int make_string(PSObject* string, std::string_view bytes) {
  if (bytes.size() > kMaxLength) return fail(PSERR_LIMITCHECK);
  auto* const copy = static_cast<char*>(psalloc(bytes.size()));
  *string = ps_string(copy, bytes.copy(copy, bytes.size()));
  return 0;
}

Ref<FFs> open_string(const PSObject& string) {
  auto& streams = psc->vm_registry->string_streams;
  while (!streams.empty() && !streams.back().stream.is_shared()) streams.pop_back();
  streams.push_back({FFSBUF_New(string.bytes()), psc->last_stamp});
  return streams.back().stream;
}

void long_copy(void* destination, const void* source, int32_t count) {
  if (count > 0) std::memmove(destination, source, count);
}

int psfast_init() { return 0; }
int psfast_add() { return 0; }
int psfast_write() { return 0; }
int psfast_load() { return 0; }
