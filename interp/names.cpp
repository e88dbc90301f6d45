#include "interp/names.h"

#include <array>
#include <cstring>
#include <string>

#include "base/scope_exit.h"

// The texts last interned, by a hash, with their lengths. It spares the scanner the binary search for nearly every
// token. A collision costs no more than a miss, so the hash needs no seed: it only has to be quick and to spread the
// names of one document over the slots.
struct NameCache {
  static constexpr int kBits = 11;
  struct Slot {
    const char* text;
    size_t length;
  };
  std::array<Slot, size_t{1} << kBits> slots{};
};

namespace {

constexpr uint64_t kMixFactor = 0x9e3779b97f4a7c15;

uint64_t load_word(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

uint64_t load_half(const char* bytes) {
  uint32_t half;
  std::memcpy(&half, bytes, sizeof half);
  return half;
}

// The last bytes of a text, at most eight, as one number: two halves that may overlap, or for fewer than four bytes the
// first, the middle and the last.
uint64_t tail_word(const char* bytes, size_t count) {
  if (count >= sizeof(uint32_t)) return load_half(bytes) | load_half(bytes + count - sizeof(uint32_t)) << 32;
  if (count == 0) return 0;
  return static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[count / 2]) << 8 |
         static_cast<uint64_t>(static_cast<uint8_t>(bytes[count - 1])) << 16;
}

// Eight bytes a step rather than one, as a name's letters would otherwise make a chain of dependent multiplications.
NameCache::Slot& cache_slot(std::string_view text) {
  const char* bytes = text.data();
  size_t left = text.size();
  uint64_t hash = left;
  for (; left > sizeof(uint64_t); left -= sizeof(uint64_t), bytes += sizeof(uint64_t)) {
    hash = (hash ^ load_word(bytes)) * kMixFactor;
    hash ^= hash >> 32;
  }
  hash = (hash ^ tail_word(bytes, left)) * kMixFactor;
  // The high bits of a product depend on all the bits of the hash.
  return psc->name_cache->slots[(hash ^ hash >> 29) * kMixFactor >> (64 - NameCache::kBits)];
}

}  // namespace

void psnamini() {
  const ScopedValue global(current_vm_mode(), VMMODE_GLOBAL);
  pixcreat(&psc->name_index, 1, PIXKEY_STRING);
  psc->name_cache = new NameCache;
}

void psnamfin() { delete std::exchange(psc->name_cache, nullptr); }

const char* psname(std::string_view text, bool create) {
  NameCache::Slot& cached = cache_slot(text);
  if (cached.length == text.size() && cached.text && std::memcmp(cached.text, text.data(), text.size()) == 0) {
    return cached.text;
  }
  const auto* interned = static_cast<const char*>(
      pixadd(&psc->name_index, std::string(text).c_str(), create ? PIXADD_INTERN : PIXADD_LOOKUP));
  // A text with a NUL in it stands for the name of what comes before, and so never matches its slot.
  if (interned) cached = {interned, std::strlen(interned)};
  return interned;
}
