#include "interp/names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/scope_exit.h"
#include "runtime/mixing.h"

// The texts last interned, by a hash, with their lengths. It spares the scanner the binary search for nearly every
// token. A collision costs no more than a miss, so the hash needs no seed: it only has to be quick and to spread the
// names of one document over the slots.
//
// While the prolog is made, the names come from the interpreter's own files, more than a thousand of them in no order,
// and each insert into the sorted table would move the entries behind its place. So then the table takes them at its
// end, unsorted, and the cache is where they are looked up: each text lies in the first free slot from its own on, and
// no slot is given to another. The table is sorted when that ends: at the first miss after the prolog, at the empty
// name or a text with a NUL, or when the cache would grow too full, which also bounds the walks whatever the texts are.
// The table then holds what it would have held, in the same order.
struct NameCache {
  static constexpr int kBits = 11;
  static constexpr size_t kSlots = size_t{1} << kBits;
  // Most names that the table takes unsorted: three quarters of the slots, which keeps the walks short.
  static constexpr int32_t kMostUnsorted = 3 * kSlots / 4;
  enum class Order : uint8_t { kNotYet, kUnsorted, kSorted };
  struct Slot {
    const char* text;
    size_t length;
  };
  std::array<Slot, kSlots> slots{};
  Order order = Order::kNotYet;
};

namespace {

constexpr uint64_t kLetterFactor = 67;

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

// The last bytes of a text, four to eight of them, as one number: two halves that may overlap.
uint64_t tail_word(const char* bytes, size_t count) {
  return load_half(bytes) | load_half(bytes + count - sizeof(uint32_t)) << 32;
}

// Letter by letter up to a few letters, which is quicker for the shortest names, and then eight bytes a step, as the
// letters of a longer name would make a chain of dependent multiplications.
NameCache::Slot& cache_slot(std::string_view text) {
  const char* bytes = text.data();
  size_t left = text.size();
  uint64_t hash = left;
  if (left < sizeof(uint32_t)) {
    for (; left > 0; --left) hash = hash * kLetterFactor + static_cast<uint8_t>(*bytes++);
  } else if (left <= sizeof(uint64_t)) {
    hash ^= tail_word(bytes, left);
  } else {
    // The last eight bytes may overlap the word before them.
    const char* const last = bytes + left - sizeof(uint64_t);
    for (; bytes < last; bytes += sizeof(uint64_t)) {
      hash = (hash ^ load_word(bytes)) * kMixFactor;
      hash ^= hash >> 32;
    }
    hash ^= load_word(last);
  }
  // The high bits of a product depend on all the bits of the hash.
  return psc->name_cache->slots[hash * kMixFactor >> (64 - NameCache::kBits)];
}

// Whether two texts of one length have the same bytes, read a word or two at a time as cache_slot reads them, which
// spares the quick way of psname a call; nothing beyond the given bytes is read.
[[gnu::always_inline]] inline bool same_bytes(const char* a, const char* b, size_t count) {
  if (count < sizeof(uint32_t)) {
    return count == 0 || (a[0] == b[0] && a[count / 2] == b[count / 2] && a[count - 1] == b[count - 1]);
  }
  if (count <= sizeof(uint64_t)) return tail_word(a, count) == tail_word(b, count);
  const size_t last = count - sizeof(uint64_t);
  for (size_t at = 0; at < last; at += sizeof(uint64_t)) {
    if (load_word(a + at) != load_word(b + at)) return false;
  }
  return load_word(a + last) == load_word(b + last);
}

}  // namespace

void psnamini() {
  const ScopedValue global(current_vm_mode(), VMMODE_GLOBAL);
  pixcreat(&psc->name_index, 1, PIXKEY_STRING);
  psc->name_cache = new NameCache;
}

void psnamfin() { delete std::exchange(psc->name_cache, nullptr); }

namespace {

// Looks up or inserts a text in the name table, whose keys end with a NUL. Names are short, so the key is made on the
// machine stack.
const char* add_to_table(std::string_view text, PixAddMode mode) {
  if (text.size() > kMaxNameLength)
    return static_cast<const char*>(pixadd(&psc->name_index, std::string(text).c_str(), mode));
  char key[kMaxNameLength + 1];
  *std::copy(text.begin(), text.end(), key) = '\0';
  return static_cast<const char*>(pixadd(&psc->name_index, key, mode));
}

// Whether the table may take names unsorted: while the prolog is made, from an empty table on, and with room in the
// cache. The empty name is not looked for in the cache, as its text may point nowhere.
bool may_stay_unsorted(const NameCache& cache, std::string_view text) {
  const int32_t count = psc->name_index.count;
  const bool open =
      cache.order == NameCache::Order::kUnsorted || (cache.order == NameCache::Order::kNotYet && count == 0);
  return open && psc->making_prolog && count < NameCache::kMostUnsorted && !text.empty();
}

// Puts the table in order for good, if it took names unsorted, or once it holds names that came in order.
void end_unsorted(NameCache& cache) {
  if (cache.order == NameCache::Order::kUnsorted) pix_sort_texts(&psc->name_index);
  if (cache.order == NameCache::Order::kUnsorted || psc->name_index.count > 0) cache.order = NameCache::Order::kSorted;
}

// The slot that holds a text, or else the first free one, found from the text's own slot on.
NameCache::Slot& find_unsorted(NameCache& cache, size_t home, std::string_view text) {
  for (size_t at = home;; at = (at + 1) % NameCache::kSlots) {
    NameCache::Slot& slot = cache.slots[at];
    if (!slot.text || (slot.length == text.size() && same_bytes(slot.text, text.data(), text.size()))) return slot;
  }
}

// Looks up or interns a text that its slot did not hold, and gives the slot to it. Kept apart from psname, whose
// quick way then has little to set up.
[[gnu::noinline]] const char* intern_missed(NameCache::Slot& cached, std::string_view text, bool create) {
  NameCache& cache = *psc->name_cache;
  PixAddMode mode = create ? PIXADD_INTERN : PIXADD_LOOKUP;
  NameCache::Slot* unsorted = nullptr;
  if (cache.order != NameCache::Order::kSorted) {
    NameCache::Slot* const slot =
        may_stay_unsorted(cache, text) ? &find_unsorted(cache, &cached - cache.slots.data(), text) : nullptr;
    if (slot && slot->text) return slot->text;
    // A text with a NUL stands for the name of the bytes in front of it, which only the sorted table can find.
    if (slot && text.find('\0') == std::string_view::npos) {
      if (!create) return nullptr;
      cache.order = NameCache::Order::kUnsorted;
      unsorted = slot;
      mode = PIXADD_APPEND;
    } else {
      end_unsorted(cache);
    }
  }
  const char* const interned = add_to_table(text, mode);
  if (unsorted) {
    *unsorted = {interned, text.size()};
    return interned;
  }
  // A text with a NUL in it stands for the name of what comes before, and so never matches its slot.
  // The empty name is not kept, as an empty text may point nowhere.
  if (interned && *interned != '\0') cached = {interned, std::strlen(interned)};
  return interned;
}

}  // namespace

const char* psname(std::string_view text, bool create) {
  NameCache::Slot& cached = cache_slot(text);
  // No slot holds the empty name, whose text may point nowhere.
  if (cached.length == text.size() && cached.text && same_bytes(cached.text, text.data(), text.size())) {
    return cached.text;
  }
  return intern_missed(cached, text, create);
}
