// The journal, save and restore. vm.h explains how they keep everything reachable alive.

#include <algorithm>
#include <vector>

#include "interp/dictionary.h"
#include "interp/stacks.h"
#include "interp/vm.h"
#include "interp/vm_registry.h"

namespace {

// The search by key fails only if the document has written into a string key that `forall` gave it.
int position_of(const PixIndex* index, const DictEntry* entry) {
  // The answer is -1 when the entry is not in the index. The slow scan compares entry addresses,
  // so a changed key does not disturb it.
  int position;
  if (pixfind(index, &entry->key, &position) == entry) return position;
  poll_work(index->count);
  for (position = index->count - 1; position >= 0 && pix_get(index, position) != entry;) --position;
  return position;
}

void undo_store(const ChangeRecord& record) {
  auto* const slot = static_cast<PSObject*>(record.address);
  // A global slot that now holds a global value keeps it, while one that holds a local value must
  // revert before local blocks are freed. The old stamp returns either way, so store_slot still
  // knows whether the enclosing level has journaled the slot.
  if (!record.global || is_local(*slot)) *slot = record.old_value;
  slot->stamp = record.old_value.stamp;
}

void undo_insertion(PixIndex* index, const DictEntry* entry) {
  // A global dictionary keeps an entry that was inserted since the save, unless its key or value
  // is local.
  if (index->vm_kind == VMMODE_GLOBAL && !is_local(entry->key) && !is_local(entry->value)) return;
  const int position = position_of(index, entry);
  if (position >= 0) pix_rem(index, position);
}

// The entry itself goes back: a copy would lie in the blocks that are about to be freed.
void undo_deletion(PixIndex* index, DictEntry* entry) {
  int position;
  // The search is made for the position alone, where the entry is then put back.
  pixfind(index, &entry->key, &position);
  pix_put(index, position, entry);
}

void undo(const ChangeRecord& record) {
  if (record.kind == CHANGE_VALUE) return undo_store(record);
  auto* const index = static_cast<PixIndex*>(record.address);
  poll_work(index->blocks);
  if (record.kind == CHANGE_INSERT) return undo_insertion(index, static_cast<DictEntry*>(record.part));
  if (record.kind == CHANGE_DELETE) return undo_deletion(index, static_cast<DictEntry*>(record.part));
  pix_rb(index, static_cast<PixBlock*>(record.part));
}

void undo_journals(int level) {
  forget_lookups();
  ++psc->array_changes;
  for (int i = psc->save_level - 1; i >= level; --i) {
    // Undoing goes from newest to oldest, so the oldest value wins: a slot that went from 1 to 2
    // and then to 3 returns to 2, then to 1. Stepping through the reference also leaves the list
    // empty.
    for (ChangeRecord*& newest = psc->change_list[i]; newest; newest = newest->next) undo(*newest);
  }
}

// Only a stream that was opened since the save can read a string of it.
void add_stream_roots(int level, std::vector<uintptr_t>& roots) {
  auto& streams = psc->vm_registry->string_streams;
  const auto recent = std::partition_point(streams.begin(), streams.end(), [level](const auto& entry) {
    return entry.newest_stamp < psc->save_stamp[level];
  });
  // The index is taken before the erase, which invalidates `recent`.
  const size_t first_recent = recent - streams.begin();
  streams.erase(std::remove_if(recent, streams.end(), [](const auto& entry) { return !entry.stream.is_shared(); }),
                streams.end());
  for (const auto& entry : std::span(streams).subspan(first_recent)) {
    roots.push_back(reinterpret_cast<uintptr_t>(entry.stream->borrowed_memory()));
  }
}

// The sorted addresses that are held outside virtual memory after a restore to this level.
std::vector<uintptr_t> roots_after_restore(int level) {
  std::vector<PSObject> objects;
  interpreter_links.list_graphics_objects(psc->save_gdepth[level], objects);
  std::vector<uintptr_t> roots;
  for (const auto holder :
       {std::span(objects), psc->opstack.entries(), psc->exstack.entries(), psc->dictstack.entries()}) {
    for (const PSObject& object : holder) {
      if (object.has_block()) roots.push_back(object.value);
    }
  }
  add_stream_roots(level, roots);
  poll_work(std::ssize(roots));
  std::ranges::sort(roots);
  return roots;
}

// Expects `roots` in ascending order. Blocks are walked from the highest number down, and an
// address inside a block counts as well as its start: a block of 64 bytes at 1000 is held by 1063
// but not by 1064.
bool holds_a_root(int32_t first_block, const std::vector<uintptr_t>& roots) {
  const VMBlockTable* chunk = psc->local_table;
  for (int32_t number = psc->local_blocks - 1; number >= first_block; --number) {
    const int slot = number % kVMChunkSize;
    const auto start = reinterpret_cast<uintptr_t>(chunk->blocks[slot]);
    const auto root = std::ranges::lower_bound(roots, start);
    if (root != roots.end() && *root - start < chunk->sizes[slot]) return true;
    if (slot == 0) chunk = chunk->next;
  }
  return false;
}

// A save that has to be kept may point into the ones around it, so they are kept too.
void free_unreachable_saves(int level, const std::vector<uintptr_t>& roots) {
  for (int i = psc->save_level - 1; i >= level; --i) {
    if (psc->save_stamp[i] <= psc->pinned_stamp || holds_a_root(psc->save_lblocks[i], roots)) return;
    free_local_blocks(psc->save_lblocks[i]);
    psc->local_vm_left = psc->save_vm_left[i];
  }
}

}  // namespace

// A slot whose stamp equals psc->stamp needs no further record for the current save, so several
// stores can cost one record. A global value put into a global slot is not journaled and leaves
// the stamp old, so that a local value stored later still is.
void store_slot(PSObject* slot, const PSObject& value, VMMode container) {
  uint32_t stamp = slot->stamp;
  if (stamp != psc->stamp) {
    if (psobjsame(*slot, value)) return;
    const bool global = container == VMMODE_GLOBAL;
    if (!global || is_local(value)) {
      pschange({CHANGE_VALUE, global, nullptr, slot, nullptr, *slot});
      stamp = psc->stamp;
    }
  }
  *slot = value;
  // The assignment has overwritten the slot's stamp with that of `value`, so it is set again here.
  slot->stamp = stamp;
}

void pschange(const ChangeRecord& record) {
  // At level 1 no save is open, so there is nothing to go back to.
  if (psc->save_level == 1) return;
  auto* const stored = new (psalloc(sizeof(ChangeRecord), VMMODE_LOCAL)) ChangeRecord(record);
  stored->next = std::exchange(psc->change_list[psc->save_level - 1], stored);
}

int pssave() {
  const int level = psc->save_level;
  // Levels below 16 pass freely. At 16 and 17 the interpreter's own code finds 2 and 1 slots left,
  // and at 18 it is refused too.
  const bool beyond = level >= kMaxSaveLevel && !may_go_beyond(1, kSaveLevelSlots - level);
  if (beyond || psc->last_stamp == UINT32_MAX) return -fail(PSERR_LIMITCHECK);
  psc->save_gdepth[level] = interpreter_links.save_graphics();
  if (psc->save_gdepth[level] < 0) return -1;
  psc->save_lblocks[level] = psc->local_blocks;
  psc->save_vm_left[level] = psc->local_vm_left;
  psc->vm_registry->local_rooms[level] = {};
  psc->change_list[level] = nullptr;
  psc->obj_format[level] = current_object_format();
  psc->vm_mode[level] = current_vm_mode();
  // A restore does not lower last_stamp, so a later save gets a fresh stamp and cannot mistake an
  // old slot for one already journaled.
  psc->stamp = psc->save_stamp[level] = ++psc->last_stamp;
  // The level rises last, so a failure above leaves the number of open saves as it was.
  ++psc->save_level;
  return level;
}

int psrestor(int level) {
  if (level <= 0 || level >= psc->save_level) return fail(PSERR_INVALIDRESTORE);
  const std::vector<uintptr_t> roots = roots_after_restore(level);
  // This has to come before any block is freed, because the change records themselves lie in local
  // memory.
  undo_journals(level);
  free_unreachable_saves(level, roots);
  psc->save_level = level;
  psc->stamp = psc->save_stamp[level - 1];
  // Selecting the restored font can run the document's code, so the graphics come when VM is in order again.
  return interpreter_links.restore_graphics(psc->save_gdepth[level]) || psresetfontdir();
}

// Makes FontDirectory name the global or the local font directory, as the current VM mode asks. If
// either entry is missing or void, nothing changes and the answer is 0.
int psresetfontdir() {
  constexpr std::string_view kKey = "FontDirectory";
  const bool global = current_vm_mode() == VMMODE_GLOBAL;
  const PSObject* const present = ps_dictfind(system_dictionary(), kKey);
  const PSObject* const wanted =
      ps_dictfind(system_dictionary(), global ? "GlobalFontDirectory" : "LocalFontDirectory");
  if (!present || !wanted || present->type == PSTYPE_VOID || wanted->type == PSTYPE_VOID) return 0;
  return psdadd(system_dictionary(), ps_name(kKey), *wanted) ? fail(PSERR_UNREGISTERED) : 0;
}
