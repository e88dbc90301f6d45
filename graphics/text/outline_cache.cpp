/*
 * Keeps decoded charstrings and some placements of each, so that a glyph shown again need not be
 * decoded or transformed anew. The address of a charstring's bytes leads to its entry, but find
 * also compares lenIV and copies of the charstring and the subroutines it called, since a document
 * may change them in place. After a miss the caller decodes and hands the result to remember. That
 * may empty the whole cache, so an Entry pointer holds no longer than until the next call of
 * remember.
 */
#include "graphics/text/outline_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "graphics/path/geometry.h"
#include "runtime/mixing.h"

namespace {

// Room for some thousand glyphs. When it is used up, the cache starts again.
constexpr size_t kCacheSize = 2 << 20;

bool has_bytes(const PSObject& object, const char* bytes, uint32_t length) {
  return object.type == PSTYPE_STRING && object.length == length &&
         (length == 0 || std::memcmp(object.storage(), bytes, length) == 0);
}

}  // namespace

OutlineCache::Entry* OutlineCache::find(const PSObject& charstring, const FontState& font) {
  // An empty table has no slot for slot_of to look at, so this test must come first.
  if (count_ == 0) return nullptr;
  const Slot& slot = slot_of(charstring.storage());
  if (!slot.key) return nullptr;
  Entry& entry = *slot.entry;
  if (entry.len_iv != font.len_iv) return nullptr;
  poll_bytes(entry.bytes.size());
  const char* subr = entry.bytes.data();
  // The bytes hold the Subr records, then the charstring, then the subroutines in the order of
  // their records. With a charstring of 40 bytes and subroutines of 10 and 12, the last begins 50
  // bytes after the records.
  const char* bytes = subr + entry.subr_count * sizeof(Subr);
  if (!has_bytes(charstring, bytes, entry.charstring_length)) return nullptr;
  bytes += entry.charstring_length;
  for (uint32_t i = 0; i < entry.subr_count; ++i, subr += sizeof(Subr)) {
    Subr called;
    std::memcpy(&called, subr, sizeof called);
    if (!font.subrs.holds_range(called.number, 1) ||
        !has_bytes(font.subrs.elements()[called.number], bytes, called.length)) {
      return nullptr;
    }
    bytes += called.length;
  }
  return &entry;
}

OutlineCache::Entry* OutlineCache::remember(const PSObject& charstring, const CharstringState& decoded) {
  // A hit is judged by bytes and lenIV alone, so a result that might differ for the same input
  // can't be kept.
  if (decoded.width_only || !decoded.repeatable) return nullptr;
  Entry entry{.len_iv = decoded.len_iv,
              .charstring_length = charstring.length,
              .width = decoded.width,
              .outline = decoded.outline};
  // An entry's kinds never change, and a new entry has a number that no other kinds had.
  static uint64_t last_kinds_number = 0;
  entry.kinds_number = ++last_kinds_number;
  entry.point_for_point = places_point_for_point(entry.outline.outline());
  size_t size = sizeof entry + 2 * sizeof(Slot) + charstring.length + size_of(entry.outline);
  // A subroutine that was called more than once is checked once: hint replacement calls the same few again and again.
  std::vector<int32_t> numbers = decoded.called_subrs;
  std::ranges::sort(numbers);
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::string subr_bytes;
  for (const int32_t number : numbers) {
    const PSObject& subr = decoded.subrs.elements()[number];
    if (subr.type != PSTYPE_STRING) return nullptr;  // an OtherSubr has replaced it since
    size += sizeof(Subr) + subr.length;
    const Subr called{number, subr.length};
    entry.bytes.append(reinterpret_cast<const char*>(&called), sizeof called);
    subr_bytes += subr.text();
  }
  entry.subr_count = static_cast<uint32_t>(numbers.size());
  entry.bytes += charstring.text();
  entry.bytes += subr_bytes;
  // An entry larger than the limit is still stored, in an emptied cache. The shift of 64 is never
  // used, as the test below then calls grow.
  if (size_ + size > kCacheSize) {
    slots_.clear();
    shift_ = 64;
    count_ = 0;
    size_ = 0;
  }
  size_ += size;
  // At most half the slots are taken, so probing always meets a free one: a table of 64 grows for
  // the 33rd entry. Growing later would leave `slot` dangling.
  if (2 * (count_ + 1) > slots_.size()) grow();
  Slot& slot = slot_of(charstring.storage());
  if (slot.key) {
    *slot.entry = std::move(entry);
  } else {
    slot = {charstring.storage(), std::make_unique<Entry>(std::move(entry))};
    ++count_;
  }
  return slot.entry.get();
}

// Gives the key's slot, or the free one where it belongs. The number of slots must be a power of
// two: 64 slots make the shift 58, which leaves the top 6 bits, and the mask 63 wraps the search
// around.
OutlineCache::Slot& OutlineCache::slot_of(const void* key) {
  const size_t mask = slots_.size() - 1;
  size_t number = (reinterpret_cast<uintptr_t>(key) * kMixFactor) >> shift_;
  while (slots_[number].key && slots_[number].key != key) number = (number + 1) & mask;
  return slots_[number];
}

void OutlineCache::grow() {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(64, 2 * slots_.size())));
  shift_ = 64 - std::countr_zero(slots_.size());
  for (Slot& slot : old) {
    if (slot.key) slot_of(slot.key) = std::move(slot);
  }
}

[[gnu::noinline]] std::shared_ptr<IntPath> OutlineCache::place_anew(Entry& entry, const PSMatrix& matrix,
                                                                    const std::array<uint32_t, 6>& key) {
  auto placed = std::make_shared<IntPath>();
  place_outline(matrix, entry.outline, placed.get());
  const size_t size = sizeof(Placement) + size_of(*placed);
  // Rather than drop every glyph for the sake of one more placement, this one is not kept.
  if (size_ + size > kCacheSize) return placed;
  size_ += size;
  if (entry.placement_count < kPlacementsPerGlyph) {
    entry.placements[entry.placement_count++] = {key, placed};
    return placed;
  }
  // The oldest placement gives way, though a glyph still being drawn keeps its outline through the
  // shared pointer.
  Placement& replaced = entry.placements[entry.next_placement];
  entry.next_placement = static_cast<uint8_t>((entry.next_placement + 1) % kPlacementsPerGlyph);
  size_ -= sizeof(Placement) + size_of(*replaced.outline);
  replaced = {key, placed};
  return placed;
}

void place_outline(const PSMatrix& matrix, const IntPath& outline, IntPath* placed) {
  poll_steps(outline.points.size());
  placed->kinds = outline.kinds;
  placed->points.resize(outline.points.size());
  std::transform(outline.points.begin(), outline.points.end(), placed->points.begin(),
                 [&](IntPoint point) { return truncated(pstrans(matrix, to_point(point))); });
}
