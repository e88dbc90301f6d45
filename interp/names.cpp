#include "interp/names.h"

#include <array>
#include <string>

#include "base/scope_exit.h"

// The texts last interned, by a hash. It spares the scanner the binary search for nearly every token.
struct NameCache {
  static constexpr size_t kSize = 2048;
  static constexpr uint32_t kHashFactor = 67;
  std::array<const char*, kSize> texts{};
};

namespace {

const char*& cache_slot(std::string_view text) {
  uint32_t hash = 0;
  for (const char letter : text) hash = hash * NameCache::kHashFactor + static_cast<uint8_t>(letter);
  auto& texts = psc->name_cache->texts;
  return texts[hash % texts.size()];
}

}  // namespace

void psnamini() {
  const ScopedValue global(current_vm_mode(), VMMODE_GLOBAL);
  pixcreat(&psc->name_index, 1, PIXKEY_STRING);
  psc->name_cache = new NameCache;
}

void psnamfin() { delete std::exchange(psc->name_cache, nullptr); }

const char* psname(std::string_view text, bool create) {
  const char*& cached = cache_slot(text);
  if (cached && cached == text) return cached;
  const auto* interned = static_cast<const char*>(
      pixadd(&psc->name_index, std::string(text).c_str(), create ? PIXADD_INTERN : PIXADD_LOOKUP));
  if (interned) cached = interned;
  return interned;
}
