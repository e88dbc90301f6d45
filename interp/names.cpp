#include "interp/names.h"

#include <array>
#include <cstring>
#include <string>

#include "base/scope_exit.h"

// The texts last interned, by a hash, with their lengths. It spares the scanner the binary search for nearly every
// token.
struct NameCache {
  static constexpr int kBits = 11;
  static constexpr uint32_t kHashFactor = 67;
  struct Slot {
    const char* text;
    size_t length;
  };
  std::array<Slot, size_t{1} << kBits> slots{};
};

namespace {

NameCache::Slot& cache_slot(std::string_view text) {
  uint32_t hash = 0;
  for (const char letter : text) hash = hash * NameCache::kHashFactor + static_cast<uint8_t>(letter);
  // The high bits of a product depend on all the letters.
  return psc->name_cache->slots[(hash * uint64_t{0x9e3779b97f4a7c15}) >> (64 - NameCache::kBits)];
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
