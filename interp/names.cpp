#include "interp/names.h"

#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include "base/scope_exit.h"

// Every interned text by a hash of it, with its length, in open addressing. The texts themselves lie in the index of
// names in the order they came, so that the table need not keep that index sorted: a new name goes at its end, where
// it moves no other.
struct NameCache {
  static constexpr uint32_t kHashFactor = 67;
  static constexpr int kFirstBits = 11;
  struct Slot {
    const char* text;
    size_t length;
  };
  std::unique_ptr<Slot[]> slots = std::make_unique<Slot[]>(size_t{1} << kFirstBits);
  size_t mask = (size_t{1} << kFirstBits) - 1;  // a power of two of slots, less one; at most half are taken
  int shift = 64 - kFirstBits;                  // from a hash to a slot's number
  size_t count = 0;
};

namespace {

// The high bits of a product depend on all the letters.
size_t first_slot(const NameCache& table, uint32_t hash) {
  return (hash * uint64_t{0x9e3779b97f4a7c15}) >> table.shift;
}

NameCache::Slot& free_slot(NameCache& table, uint32_t hash) {
  size_t number = first_slot(table, hash);
  while (table.slots[number].text) number = (number + 1) & table.mask;
  return table.slots[number];
}

uint32_t hash_of(std::string_view text) {
  uint32_t hash = 0;
  for (const char letter : text) hash = hash * NameCache::kHashFactor + static_cast<uint8_t>(letter);
  return hash;
}

void grow(NameCache& table) {
  const size_t old_size = table.mask + 1;
  const std::unique_ptr<NameCache::Slot[]> old =
      std::exchange(table.slots, std::make_unique<NameCache::Slot[]>(2 * old_size));
  table.mask = 2 * old_size - 1;
  --table.shift;
  for (size_t i = 0; i < old_size; ++i) {
    if (old[i].text) free_slot(table, hash_of({old[i].text, old[i].length})) = old[i];
  }
}

// Kept apart, so that finding a name, nearly every call, takes little set-up. No interned text holds a NUL, so one
// with a NUL in it comes here: it stands for the name of what comes before.
[[gnu::noinline]] const char* add_name(NameCache& table, std::string_view text, uint32_t hash, bool create) {
  if (const size_t end = text.find('\0'); end != std::string_view::npos) return psname(text.substr(0, end), create);
  if (!create) return nullptr;
  if (2 * (table.count + 1) > table.mask + 1) grow(table);
  const auto* interned = static_cast<const char*>(pix_append(&psc->name_index, std::string(text).c_str()));
  free_slot(table, hash) = {interned, text.size()};
  ++table.count;
  return interned;
}

}  // namespace

void psnamini() {
  const ScopedValue global(current_vm_mode(), VMMODE_GLOBAL);
  pixcreat(&psc->name_index, 1, PIXKEY_STRING);
  psc->name_cache = new NameCache;
}

void psnamfin() { delete std::exchange(psc->name_cache, nullptr); }

const char* psname(std::string_view text, bool create) {
  const uint32_t hash = hash_of(text);
  NameCache& table = *psc->name_cache;
  for (size_t number = first_slot(table, hash);; number = (number + 1) & table.mask) {
    const NameCache::Slot& slot = table.slots[number];
    if (!slot.text) return add_name(table, text, hash, create);
    if (slot.length == text.size() && std::memcmp(slot.text, text.data(), text.size()) == 0) return slot.text;
  }
}
