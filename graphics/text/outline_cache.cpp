#include "graphics/text/outline_cache.h"

#include <algorithm>
#include <bit>

#include "graphics/path/geometry.h"

namespace {

// Room for some thousand glyphs. When it is used up, the cache starts again.
constexpr size_t kCacheSize = 2 << 20;

bool has_bytes(const PSObject& object, std::string_view bytes) {
  poll_bytes(bytes.size());
  return object.type == PSTYPE_STRING && object.text() == bytes;
}

std::array<uint32_t, 6> bits_of(const PSMatrix& m) {
  return {std::bit_cast<uint32_t>(m.a), std::bit_cast<uint32_t>(m.b),  std::bit_cast<uint32_t>(m.c),
          std::bit_cast<uint32_t>(m.d), std::bit_cast<uint32_t>(m.tx), std::bit_cast<uint32_t>(m.ty)};
}

size_t size_of(const IntPath& outline) { return outline.points.size() * (sizeof(IntPoint) + sizeof(PathKind)); }

}  // namespace

OutlineCache::Entry* OutlineCache::find(const PSObject& charstring, const FontState& font) {
  const auto found = entries_.find(charstring.storage());
  if (found == entries_.end()) return nullptr;
  Entry& entry = found->second;
  if (entry.len_iv != font.len_iv || !has_bytes(charstring, entry.charstring)) return nullptr;
  for (const auto& [number, bytes] : entry.subrs) {
    if (!font.subrs.holds_range(number, 1) || !has_bytes(font.subrs.elements()[number], bytes)) return nullptr;
  }
  return &entry;
}

OutlineCache::Entry* OutlineCache::remember(const PSObject& charstring, const CharstringState& decoded) {
  if (decoded.width_only || !decoded.repeatable) return nullptr;
  Entry entry{decoded.width, decoded.outline, false, decoded.len_iv, std::string(charstring.text()), {}, {}};
  entry.point_for_point = places_point_for_point(entry.outline.outline());
  size_t size = sizeof entry + charstring.length + size_of(entry.outline);
  // A subroutine that was called more than once is checked once: hint replacement calls the same few again and again.
  std::vector<int32_t> numbers = decoded.called_subrs;
  std::ranges::sort(numbers);
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  for (const int32_t number : numbers) {
    const PSObject& subr = decoded.subrs.elements()[number];
    if (subr.type != PSTYPE_STRING) return nullptr;  // an OtherSubr has replaced it since
    size += sizeof entry.subrs.front() + subr.length;
    entry.subrs.emplace_back(number, subr.text());
  }
  if (size_ + size > kCacheSize) {
    entries_.clear();
    size_ = 0;
  }
  size_ += size;
  return &entries_.insert_or_assign(charstring.storage(), std::move(entry)).first->second;
}

std::shared_ptr<IntPath> OutlineCache::place(Entry& entry, const PSMatrix& matrix) {
  const std::array<uint32_t, 6> key = bits_of(matrix);
  const auto known = std::ranges::find(entry.placements, key, &Placement::matrix);
  if (known != entry.placements.end()) {
    poll_bytes(size_of(*known->outline));
    return known->outline;
  }
  auto placed = std::make_shared<IntPath>();
  place_outline(matrix, entry.outline, placed.get());
  const size_t size = sizeof(Placement) + size_of(*placed);
  // Rather than drop every glyph for the sake of one more placement, this one is not kept.
  if (size_ + size > kCacheSize) return placed;
  size_ += size;
  if (entry.placements.size() < kPlacementsPerGlyph) {
    entry.placements.push_back({key, placed});
    return placed;
  }
  Placement& replaced = entry.placements[entry.next_placement];
  entry.next_placement = (entry.next_placement + 1) % kPlacementsPerGlyph;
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
