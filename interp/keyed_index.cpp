#include "interp/keyed_index.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "interp/dictionary.h"
#include "interp/vm.h"

namespace {

constexpr int kLastSlot = kPixBlockSize - 1;

template <class T>
int three_way(T a, T b) {
  return (a > b) - (a < b);
}

// NaN goes last, so that the order stays total.
int compare_reals(float a, float b) {
  return std::isnan(a) || std::isnan(b) ? three_way(std::isnan(a), std::isnan(b)) : three_way(a, b);
}

int compare_texts(const PSObject& a, const PSObject& b) {
  // Most keys are names, and most of them differ in their first letter.
  if (a.length > 0 && b.length > 0 && a.bytes()[0] != b.bytes()[0]) return a.bytes()[0] - b.bytes()[0];
  if (a.length > kMaxNameLength) count_bytes(std::min(a.length, b.length));
  return a.value == b.value ? a.length - b.length : a.text().compare(b.text());
}

PSType key_type(const PSObject& key) { return key.type == PSTYPE_VOID ? PSTYPE_OPERATOR : key.type; }

// The block that holds a key or would hold it: the last whose first entry does not order after the key, found among the
// blocks that the skip pointers enter and then among those that follow the one found. Answers its number and the
// entry when a first entry is the key.
template <class Order>
const PixBlock* find_block(const PixIndex* index, int* number, void** found, Order order_against) {
  const int used = (index->count - 1) / kPixBlockSize + 1;
  const int stride = index->stride;
  int low = 0;
  for (int high = (used - 1) / stride + 1; high - low > 1;) {
    const int middle = (low + high) / 2;
    const int order = order_against(index->skip[middle]->entries[0]);
    if (order == 0) {
      *number = middle * stride;
      *found = index->skip[middle]->entries[0];
      return index->skip[middle];
    }
    (order > 0 ? low : high) = middle;
  }
  const PixBlock* block = index->skip[low];
  *number = low * stride;
  for (int links = 1; links < stride && *number + 1 < used; ++links) {
    const int order = order_against(block->next->entries[0]);
    if (order < 0) break;
    block = block->next;
    ++*number;
    if (order == 0) {
      *found = block->entries[0];
      break;
    }
  }
  return block;
}

// A binary search for the block, and then within it, where the entries lie side by side; so that no step of it has to
// look for the block of its position.
template <class Order>
void* search(const PixIndex* index, int* position, Order order_against) {
  int number = 0;
  void* found = nullptr;
  const PixBlock* const block =
      index->count > kPixBlockSize ? find_block(index, &number, &found, order_against) : index->skip[0];
  const int first = number * kPixBlockSize;
  if (found) {
    *position = first;
    return found;
  }
  int low = 0;
  for (int high = std::min(index->count - first, kPixBlockSize); low < high;) {
    const int middle = (low + high) / 2;
    void* const entry = block->entries[middle];
    const int order = order_against(entry);
    if (order == 0) {
      *position = first + middle;
      return entry;
    }
    if (order > 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *position = first + low;
  return nullptr;
}

uint64_t removals = 0;

bool is_local_and_older(const PixIndex* index) { return index->vm_kind == VMMODE_LOCAL && index->stamp != psc->stamp; }

// A text has its name's record in front of it.
void* new_text_entry(PixIndex* index, const char* text) {
  auto* record = static_cast<NameRecord*>(pix_alloc(index, sizeof(NameRecord) + std::strlen(text) + 1));
  return std::strcpy(reinterpret_cast<char*>(record + 1), text);
}

void* new_object_entry(PixIndex* index, const DictEntry& pair) {
  auto* entry = new (pix_alloc(index, sizeof(DictEntry))) DictEntry(pair);
  const bool global = index->vm_kind == VMMODE_GLOBAL;
  const bool holds_local = global && (is_local(pair.key) || is_local(pair.value));
  if (holds_local || is_local_and_older(index)) pschange({CHANGE_INSERT, global, nullptr, index, entry, {}});
  entry->value.stamp = !global || holds_local ? psc->stamp : 0;
  forget_lookup(pair.key);
  return entry;
}

// Whatever can trap comes before the entry is linked, so a trap leaves the index and the journal in step.
void* insert(PixIndex* index, const void* key, int position) {
  const bool of_objects = index->key_kind == PIXKEY_OBJECT;
  if (of_objects && index->count == kMaxDictionarySize) {
    fail(PSERR_LIMITCHECK);
    return nullptr;
  }
  poll_work((index->count - position) / kPixBlockSize);
  if (index->count == (index->has_short_block ? kPixShortBlockSize : index->blocks * kPixBlockSize)) pix_ab(index);
  void* const entry = of_objects ? new_object_entry(index, *static_cast<const DictEntry*>(key))
                                 : new_text_entry(index, static_cast<const char*>(key));
  if (index->count >= index->capacity) index->capacity = std::min((index->count + 1) * 2, kMaxDictionarySize);
  pix_put(index, position, entry);
  return entry;
}

void redefine(const PixIndex* index, DictEntry* entry, const PSObject& value) {
  if (entry->value.type == PSTYPE_VOID || value.type == PSTYPE_VOID) forget_lookup(entry->key);
  store_slot(&entry->value, value, index->vm_kind);
}

PixBlock*& link_to_block(PixIndex* index, int number) {
  return number == 0 ? index->skip[0] : pix_gtblk(index, (number - 1) * kPixBlockSize)->next;
}

}  // namespace

void pixcreat(PixIndex* index, int32_t capacity, PixKeyKind kind) {
  *index = {kind, current_vm_mode(), false, std::min(capacity, kMaxDictionarySize), 0, 0, 1, psc->stamp, {}};
}

int pixcmp(const PSObject& a, const PSObject& b) {
  if (a.is_text() && b.is_text()) return compare_texts(a, b);
  if (key_type(a) != key_type(b)) return key_type(a) - key_type(b);
  switch (a.type) {
    case PSTYPE_REAL: return compare_reals(a.real(), b.real());
    case PSTYPE_FILE:
    case PSTYPE_ARRAY:
    case PSTYPE_DICT: return three_way(a.value, b.value);
    default: return a.is_composite() ? 0 : three_way(a.integer(), b.integer());
  }
}

void* pixfind(const PixIndex* index, const void* key, int* position) {
  if (index->key_kind == PIXKEY_STRING) {
    const auto* text = static_cast<const char*>(key);
    // The first letters, which settle most steps of the search, are compared here; strcmp orders bytes unsigned too.
    return search(index, position, [text](void* entry) {
      const auto* other = static_cast<const char*>(entry);
      const int first = static_cast<uint8_t>(text[0]) - static_cast<uint8_t>(other[0]);
      return first != 0 || text[0] == '\0' ? first : std::strcmp(text + 1, other + 1);
    });
  }
  const PSObject object = *static_cast<const PSObject*>(key);
  // Nearly every key is a name, and so are those it meets: their order is worked out here rather than called for.
  if (object.is_text()) {
    return search(index, position, [&](void* entry) {
      const PSObject& other = static_cast<DictEntry*>(entry)->key;
      return other.is_text() ? compare_texts(object, other) : pixcmp(object, other);
    });
  }
  return search(index, position, [&](void* entry) { return pixcmp(object, static_cast<DictEntry*>(entry)->key); });
}

void* pixadd(PixIndex* index, const void* key, PixAddMode mode) {
  int position = index->count;
  void* const entry = mode != PIXADD_APPEND ? pixfind(index, key, &position) : nullptr;
  if (!entry) return mode == PIXADD_LOOKUP ? nullptr : insert(index, key, position);
  if (mode == PIXADD_DEFINE && index->key_kind == PIXKEY_OBJECT) {
    redefine(index, static_cast<DictEntry*>(entry), static_cast<const DictEntry*>(key)->value);
  }
  return mode == PIXADD_NEW ? nullptr : entry;
}

// The entries are gathered, sorted as the search orders texts, and laid back into the blocks, which keep their number.
// Each is sorted by its first eight bytes as one number, high byte first and zeros behind its end, which orders them as
// strcmp does and settles nearly every comparison; only texts that agree in all eight are compared on.
void pix_sort_texts(PixIndex* index) {
  struct Keyed {
    uint64_t lead;
    const char* text;
  };
  constexpr size_t kLeadBytes = sizeof(uint64_t);
  const size_t count = index->count;
  poll_steps(count);
  // Nothing from here on can trap. An index holds far fewer entries than would make the size overflow.
  auto* const entries = static_cast<Keyed*>(::operator new(count * sizeof(Keyed)));
  for (size_t position = 0; position < count; ++position) {
    const auto* const text =
        static_cast<const char*>(pix_gtblk(index, static_cast<int>(position))->entries[position % kPixBlockSize]);
    uint64_t lead = 0;
    for (size_t at = 0; at < kLeadBytes; ++at) {
      lead = lead << 8 | static_cast<uint8_t>(text[at]);
      if (text[at] == '\0') {
        lead <<= 8 * (kLeadBytes - 1 - at);
        break;
      }
    }
    entries[position] = {lead, text};
  }
  std::sort(entries, entries + count, [](const Keyed& a, const Keyed& b) {
    if (a.lead != b.lead) return a.lead < b.lead;
    // Equal leads that hold a text's end are equal texts, which an index does not hold twice.
    return (a.lead & 0xFF) != 0 && std::strcmp(a.text + kLeadBytes, b.text + kLeadBytes) < 0;
  });
  for (size_t position = 0; position < count; ++position) {
    pix_gtblk(index, static_cast<int>(position))->entries[position % kPixBlockSize] =
        const_cast<char*>(entries[position].text);
  }
  ::operator delete(entries);
}

bool pixdel(PixIndex* index, const PSObject& key) {
  int position;
  auto* const entry = static_cast<DictEntry*>(pixfind(index, &key, &position));
  if (!entry) return false;
  poll_work((index->count - position) / kPixBlockSize);
  if (is_local_and_older(index)) pschange({CHANGE_DELETE, false, nullptr, index, entry, {}});
  forget_lookup(entry->key);
  pix_rem(index, position);
  return true;
}

void* pix_alloc(const PixIndex* index, size_t size) { return psalloc(size, index->vm_kind); }

void pix_ab(PixIndex* index) {
  const bool is_short = index->blocks == 0 && index->capacity <= kPixShortBlockSize;
  const size_t size = offsetof(PixBlock, entries) + (is_short ? kPixShortBlockSize : kPixBlockSize) * sizeof(void*);
  auto* const block = static_cast<PixBlock*>(pix_alloc(index, size));
  PixBlock* const replaced = index->has_short_block ? index->skip[0] : nullptr;
  if (is_local_and_older(index)) pschange({CHANGE_ADDBLOCK, false, nullptr, index, replaced, {}});
  if (replaced) std::copy_n(replaced->entries, index->count, block->entries);
  link_to_block(index, replaced ? 0 : index->blocks) = block;
  index->has_short_block = is_short;
  pixreblk(index);
}

void pix_rb(PixIndex* index, PixBlock* replaced) {
  if (replaced) std::copy_n(index->skip[0]->entries, index->count, replaced->entries);
  link_to_block(index, index->blocks - 1) = replaced;
  index->has_short_block = replaced != nullptr;
  pixreblk(index);
}

void pix_put(PixIndex* index, int position, void* entry) {
  PixBlock* block = pix_gtblk(index, position);
  int slot = position % kPixBlockSize;
  int to_move = index->count++ - position;
  for (; slot + to_move > kLastSlot; block = block->next, slot = 0) {
    void* const pushed_out = block->entries[kLastSlot];
    shift_mem(block->entries + slot, (kLastSlot - slot) * sizeof(void*), sizeof(void*));
    block->entries[slot] = std::exchange(entry, pushed_out);
    to_move -= kPixBlockSize - slot;
  }
  shift_mem(block->entries + slot, to_move * sizeof(void*), sizeof(void*));
  block->entries[slot] = entry;
}

uint64_t pix_removals() { return removals; }

void pix_rem(PixIndex* index, int position) {
  ++removals;
  PixBlock* block = pix_gtblk(index, position);
  int slot = position % kPixBlockSize;
  int to_move = --index->count - position;
  for (; slot + to_move > kLastSlot; block = block->next, slot = 0) {
    std::copy_n(block->entries + slot + 1, kLastSlot - slot, block->entries + slot);
    block->entries[kLastSlot] = block->next->entries[0];
    to_move -= kPixBlockSize - slot;
  }
  std::copy_n(block->entries + slot + 1, to_move, block->entries + slot);
}

void* pix_get(const PixIndex* index, int position) {
  if (position < 0 || position >= index->count) return nullptr;
  return pix_gtblk(index, position)->entries[position % kPixBlockSize];
}

PixBlock* pix_gtblk(const PixIndex* index, int position) {
  const int number = position / kPixBlockSize;
  if (index->stride == 1) return index->skip[number];
  PixBlock* block = index->skip[number / index->stride];
  for (int links = number % index->stride; links > 0; --links) block = block->next;
  return block;
}

void pixreblk(PixIndex* index) {
  PixBlock* const first = index->skip[0];
  index->blocks = 0;
  for (const PixBlock* block = first; block; block = block->next) ++index->blocks;
  index->stride = std::max((index->blocks + kPixSkipCount - 1) / kPixSkipCount, 1);
  std::fill_n(index->skip, kPixSkipCount, nullptr);
  int number = 0;
  for (PixBlock* block = first; block; block = block->next, ++number) {
    if (number % index->stride == 0) index->skip[number / index->stride] = block;
  }
}
