#include "graphics/text/outline_cache.h"

namespace {

// Room for some thousand glyphs. When it is used up, the cache starts again.
constexpr size_t kCacheSize = 2 << 20;

bool has_bytes(const PSObject& object, std::string_view bytes) {
  poll_bytes(bytes.size());
  return object.type == PSTYPE_STRING && object.text() == bytes;
}

}  // namespace

const OutlineCache::Entry* OutlineCache::find(const PSObject& charstring, const FontState& font) const {
  const auto found = entries_.find(charstring.storage());
  if (found == entries_.end()) return nullptr;
  const Entry& entry = found->second;
  if (entry.len_iv != font.len_iv || !has_bytes(charstring, entry.charstring)) return nullptr;
  for (const auto& [number, bytes] : entry.subrs) {
    if (!font.subrs.holds_range(number, 1) || !has_bytes(font.subrs.elements()[number], bytes)) return nullptr;
  }
  return &entry;
}

void OutlineCache::remember(const PSObject& charstring, const CharstringState& decoded) {
  if (decoded.width_only || !decoded.repeatable) return;
  Entry entry{decoded.width, decoded.outline, decoded.len_iv, std::string(charstring.text()), {}};
  size_t size = sizeof entry + charstring.length + entry.outline.points.size() * (sizeof(IntPoint) + sizeof(PathKind));
  for (const int32_t number : decoded.called_subrs) {
    const PSObject& subr = decoded.subrs.elements()[number];
    if (subr.type != PSTYPE_STRING) return;  // an OtherSubr has replaced it since
    size += sizeof entry.subrs.front() + subr.length;
    entry.subrs.emplace_back(number, subr.text());
  }
  if (size_ + size > kCacheSize) {
    entries_.clear();
    size_ = 0;
  }
  entries_.insert_or_assign(charstring.storage(), std::move(entry));
  size_ += size;
}
