/*
 * Keeps counted objects on a doubly linked list from youngest to oldest, and a table of slots
 * through which handles find them. An object goes when its last reference is released or when a
 * purge reaches it; both ways run destroy, which drops the handle before it calls the destructor,
 * and the destructor is expected to end in OBJ_Free. The list, the table, the level and the purge
 * flag are plain globals without locks.
 */
#include "base/counted.h"

#include <cstdlib>
#include <vector>

#include "base/allocation.h"
#include "base/budget.h"
#include "base/trap.h"

int ObjInitCount;

namespace {

// A handle is a serial number above the index of its slot. Serial numbers are never used twice.
constexpr int kSlotBits = 24;
// Also marks the end of the free list, since no slot has this index.
constexpr uint32_t kSlotLimit = 1 << kSlotBits;

// What the heap, the handles and the lists of holders spend on an object, roughly.
constexpr size_t kHiddenObjectCost = 96;

struct HandleSlot {
  ObjHandle handle;
  ObjHeader* object;
  uint32_t next_free;
};

std::vector<HandleSlot> slots;
uint32_t first_free_slot = kSlotLimit;
size_t slots_in_use;
uint64_t last_serial;

ObjHeader* youngest;
int32_t current_level;
bool purging;

uint32_t slot_of(ObjHandle handle) { return static_cast<uint64_t>(handle) % kSlotLimit; }

uint32_t take_slot() {
  if (first_free_slot != kSlotLimit) return std::exchange(first_free_slot, slots[first_free_slot].next_free);
  if (slots.size() == kSlotLimit) ERR_Trap("Obj", ERR_NOMEMORY);
  slots.emplace_back();
  return static_cast<uint32_t>(slots.size() - 1);
}

void drop_handle(ObjHeader* object) {
  if (object->handle == ObjHandle::kNone) return;
  const uint32_t slot = slot_of(std::exchange(object->handle, ObjHandle::kNone));
  // A free slot holds kNone and no object, so resolving kNone, which maps to slot 0, still answers
  // null.
  slots[slot] = {ObjHandle::kNone, nullptr, std::exchange(first_free_slot, slot)};
  --slots_in_use;
}

void unlist_and_free(ObjHeader* object) {
  if (object->previous) object->previous->next = object->next;
  if (object->next) object->next->previous = object->previous;
  if (youngest == object) youngest = object->previous;
  refund(object->size + kHiddenObjectCost);
  std::free(object);
}

void destroy(ObjHeader* object) {
  object->purged = purging;
  drop_handle(object);
  object->destructor(object);
}

}  // namespace

void OBJ_Init() {
  if (ObjInitCount++ > 0) return;
  // Objects from before stay with their owners, off the list.
  while (youngest) {
    youngest->next = nullptr;
    youngest = std::exchange(youngest->previous, nullptr);
  }
}

void OBJ_End() {
  if (ObjInitCount == 0 || --ObjInitCount > 0) return;
  OBJ_Purge(OBJ_PURGE_ALL);
  // Objects set aside by OBJ_Init may outlive the purge with their handles, which still need the
  // table.
  if (slots_in_use > 0) return;
  slots = std::vector<HandleSlot>();
  first_free_slot = kSlotLimit;
}

ObjHeader* OBJ_Allocate(size_t size, ObjDestructor destructor) {
  if (size < sizeof(ObjHeader)) ERR_Trap("Obj", ERR_BADSIZE);
  // Refunds itself if pMAlloc traps; from the release on, unlist_and_free owes the refund of the
  // same sum.
  Charge pending(size + kHiddenObjectCost);
  auto* object = static_cast<ObjHeader*>(pMAlloc(size));
  pending.release();
  *object = {static_cast<uint32_t>(size), 1, current_level, false, destructor, youngest, nullptr, ObjHandle::kNone};
  if (youngest) youngest->next = object;
  return youngest = object;
}

void OBJ_Free(ObjHeader* object) {
  // Later destructors of a purge may still release a purged object, so its header stays until the purge ends.
  if (!object->purged) unlist_and_free(object);
}

int OBJ_Delete(ObjHeader* object) {
  if (object->purged) return 1;
  if (--object->references > 0) return 0;
  destroy(object);
  return 1;
}

void OBJ_SetLevel(int32_t level) { current_level = level; }

void OBJ_Purge(int32_t level) {
  purging = true;
  // Purged blocks stay listed during this pass, so `previous` can still be read after destroy,
  // even where a destructor releases other objects for the last time.
  for (ObjHeader* object = youngest; object; object = object->previous) {
    if (!object->purged && object->level >= level) destroy(object);
  }
  purging = false;
  for (ObjHeader* object = youngest; object;) {
    ObjHeader* const passed = std::exchange(object, object->previous);
    if (passed->purged) unlist_and_free(passed);
  }
}

bool OBJ_IsPurging() { return purging; }

ObjHandle OBJ_Publish(ObjHeader* object) {
  if (object->handle != ObjHandle::kNone) return object->handle;
  // This may trap, so it comes before any change to the object.
  const uint32_t slot = take_slot();
  // Serial 3 in slot 5 gives 3 * 16777216 + 5 = 50331653. Serials start at 1, so a handle made
  // here differs from kNone.
  object->handle = ObjHandle{++last_serial << kSlotBits | slot};
  slots[slot] = {object->handle, object, kSlotLimit};
  ++slots_in_use;
  OBJ_Use(object);
  return object->handle;
}

ObjHeader* OBJ_Resolve(ObjHandle handle) {
  const uint32_t slot = slot_of(handle);
  return slot < slots.size() && slots[slot].handle == handle ? slots[slot].object : nullptr;
}

void OBJ_Revoke(ObjHandle handle) {
  ObjHeader* const object = OBJ_Resolve(handle);
  if (!object) return;
  drop_handle(object);
  OBJ_Delete(object);
}
