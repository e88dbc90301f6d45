// Virtual memory: the heap blocks from which composite objects are cut, and save and restore.
//
// Global blocks live until shut-down. Local blocks belong to the save under which they were made, and restore frees
// them. Two rules keep a document from reaching freed storage:
//
// - Every store into an older array or dictionary is journalled, as is every store of a local value into a global one,
//   and restore undoes those first. Each save has a stamp that is never used again, and a slot carries the stamp of its
//   last store, so a slot is journalled once for each save.
// - What the journal cannot see (the stacks, graphics states, streams over strings, C++ callers of a nested run) is
//   looked at by restore. If any of it points into the save's blocks, they pass to the enclosing save unfreed.
//
// So C++ code may keep copies of objects across a nested run, but not from one operator to the next. Running out of
// memory is the trap ERR_NOMEMORY, which the execution loop turns into `VMerror`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interp/context.h"

// What `vmstatus` takes for the size of each VM. It limits nothing.
constexpr int64_t kNominalVMSize = 1000000;

// The real limit on both together, so that a document cannot take all of its host's memory.
constexpr int64_t kMaxVMBytes = int64_t{512} << 20;

constexpr int kVMChunkSize = 256;

// A chunk of the list of blocks of one VM mode. The newest chunk comes first.
struct VMBlockTable {
  VMBlockTable* next;
  void* blocks[kVMChunkSize];
  uint32_t sizes[kVMChunkSize];
};

enum ChangeKind : uint8_t { CHANGE_VALUE, CHANGE_ADDBLOCK, CHANGE_INSERT, CHANGE_DELETE };

struct ChangeRecord {
  ChangeKind kind;
  bool global;         // of a global container: undone only if it still holds something local
  ChangeRecord* next;  // older
  void* address;       // the slot of CHANGE_VALUE, else the index
  void* part;          // the entry of CHANGE_INSERT and CHANGE_DELETE; the block that CHANGE_ADDBLOCK replaced
  PSObject old_value;  // of CHANGE_VALUE
};

// Clears the context's run state and builds the stacks. Answers nonzero for a stack size that cannot be used.
int psminit();

// Frees all blocks and the stacks, also after a psminit that failed.
void psmfin();

// Zero-filled storage in the current VM mode, or in a given one.
void* psalloc(size_t size);
void* psalloc(size_t size, VMMode mode);

// Local storage for something that owns resources: `finalize` runs on it before it is freed.
void* psalloc_finalized(size_t size, void (*finalize)(void* block));

// Lists a block in a table.
void psmaddblk(int32_t* count, VMBlockTable** table, void* block, uint32_t size);

// Frees the blocks of a table from number `mark` on, and answers the sum of their sizes.
int64_t psmfreeto(int32_t* count, VMBlockTable** table, int32_t mark);

// Whether a pointer lies in a global block.
bool psisglob(const void* pointer);

// Whether the object's storage is local, so that a restore may free it.
bool is_local(const PSObject& object);

// Stores into a slot of an array or dictionary, and journals the old contents where restore will need them.
void store_slot(PSObject* slot, const PSObject& value, VMMode container);

// Adds a record to the journal of the innermost save. Outside any save there is nothing to come back to.
void pschange(const ChangeRecord& record);

// Opens a save and answers the level that its save object stands for, or -1 with an error code.
int pssave();

// Goes back to a save object's level.
int psrestor(int level);

// Points FontDirectory at the directory of the current VM mode.
int psresetfontdir();

// A new string in the current VM mode with a copy of these bytes; `limitcheck` when they are too many.
int make_string(PSObject* string, std::string_view bytes);

// A stream that reads a string in place, and keeps restore from freeing it meanwhile.
Ref<FFs> open_string(const PSObject& string);

// Moves `count` bytes by `shift` bytes; the ranges may overlap. Inline, as an insert into an index calls it for each
// block behind the place.
inline void shift_mem(void* bytes, size_t count, ptrdiff_t shift) {
  std::memmove(static_cast<char*>(bytes) + shift, bytes, count);
}

// Copies bytes.
VEK_EXPORT void long_copy(void* destination, const void* source, int32_t count);

// Entries for a start-up from a stored image of the VM. There is none, so they do nothing.
VEK_EXPORT int psfast_init();
VEK_EXPORT int psfast_add();
VEK_EXPORT int psfast_write();
VEK_EXPORT int psfast_load();
