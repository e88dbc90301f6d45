#include "writer/shapes.h"

#include <algorithm>

namespace {

// Whether the text at `at` is this one. A text of attributes is a few words, which are compared here at less cost
// than a call would take.
[[gnu::always_inline]] inline bool same_text(const char* at, std::string_view text) {
  const size_t size = text.size();
  if (size < sizeof(uint64_t)) return std::equal(text.begin(), text.end(), at);
  uint64_t differs = 0;
  for (size_t index = 0; index + sizeof differs < size; index += sizeof differs) {
    differs |= ShapeHash::word_at(at + index) ^ ShapeHash::word_at(text.data() + index);
  }
  const size_t last = size - sizeof differs;
  return (differs | (ShapeHash::word_at(at + last) ^ ShapeHash::word_at(text.data() + last))) == 0;
}

char* append(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

// The text of a <use> but for its numbers: the element, the reference, the two offsets and their quotes.
constexpr size_t kUseTextLength = 40;

void write_path(OutputFile& file, const PathElement& element, int id) {
  file << "<path";
  if (id) file << " id=\"s" << id << '"';
  file << " d=\"";
  write_path_text(file, element.steps.view());
  file << '"' << element.attributes.text << element.joined_attributes.text << "/>\n";
}

}  // namespace

// The key's three parts compared in full, with one call. The attributes come first, as they are short, and shapes that
// are drawn alike in many colours differ only there.
[[gnu::always_inline]] inline bool ShapeMemory::matches(const Entry& entry, const PathElement& element) const {
  const std::span<const int> shape = element.shape();
  const std::string_view attributes = element.attributes.text, joined = element.joined_attributes.text;
  if (entry.numbers != shape.size() || entry.attributes != attributes.size() ||
      entry.joined_attributes != joined.size()) {
    return false;
  }
  const char* const key = entry.key;
  const char* const texts = key + shape.size_bytes();
  return same_text(texts, attributes) && same_text(texts + attributes.size(), joined) &&
         std::memcmp(key, shape.data(), shape.size_bytes()) == 0;
}

void ShapeMemory::write(OutputFile& file, const PathElement& element) {
  uint32_t& recent = recent_[recent_place(element)];
  Entry* found = recent ? &entries_[recent - 1] : nullptr;
  if (!found || !matches(*found, element)) {
    const uint64_t key_hash = hash(element.shape(), element.attributes, element.joined_attributes);
    found = find(key_hash, element);
    if (!found) {
      write_path(file, element, 0);
      const size_t size =
          element.shape().size_bytes() + element.attributes.text.size() + element.joined_attributes.text.size();
      if (entries_.size() < kMostShapes && bytes_ + size <= kMostBytes) {
        remember(key_hash, element);
        bytes_ += size;
        recent = static_cast<uint32_t>(entries_.size());
      }
      return;
    }
    recent = static_cast<uint32_t>(found - entries_.data() + 1);
  }
  Entry& shape_found = *found;
  if (!shape_found.id) {
    shape_found.origin = element.origin;
    shape_found.id = ++last_id_;
    write_path(file, element, shape_found.id);
    return;
  }
  // Most of a page of glyphs is this line, so it is made in one piece.
  const Point offset = element.origin - shape_found.origin;
  char* out = file.reserve(kUseTextLength + 3 * OutputFile::kLongestNumber);
  out = append(out, "<use xlink:href=\"#s");
  out = OutputFile::write_int(out, shape_found.id);
  *out++ = '"';
  if (offset.x) out = append(OutputFile::write_int(append(out, " x=\""), offset.x), "\"");
  if (offset.y) out = append(OutputFile::write_int(append(out, " y=\""), offset.y), "\"");
  file.advance(append(out, "/>\n"));
}

// A slot's check passes most other entries; an entry's whole hash, then its key, tells the rest apart. The table is at
// most half full, so a free slot ends every search.
ShapeMemory::Entry* ShapeMemory::find(uint64_t hash, const PathElement& element) {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  const uint32_t check = Slot::check_of(hash);
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot slot = slots_[at];
    if (!slot.entry) return nullptr;
    if (slot.check != check) continue;
    Entry& entry = entries_[slot.entry - 1];
    if (entry.hash == hash && matches(entry, element)) return &entry;
  }
}

// Keeps the element's key. Only what cannot fail follows the growth of the table, which makes room for the entry too.
void ShapeMemory::remember(uint64_t hash, const PathElement& element) {
  if (2 * (entries_.size() + 1) > slots_.size()) grow();
  const std::span<const int> shape = element.shape();
  const std::string_view attributes = element.attributes.text, joined = element.joined_attributes.text;
  char* const key = room_for(shape.size_bytes() + attributes.size() + joined.size());
  std::copy(joined.begin(), joined.end(),
            std::copy(attributes.begin(), attributes.end(),
                      std::copy_n(reinterpret_cast<const char*>(shape.data()), shape.size_bytes(), key)));
  entries_.push_back({hash, key, static_cast<uint32_t>(shape.size()), static_cast<uint32_t>(attributes.size()),
                      static_cast<uint32_t>(joined.size()), element.origin});
  place(slots_, hash, static_cast<uint32_t>(entries_.size()));
}

// Doubles the table, and the room of the entries with it, before anything is changed.
void ShapeMemory::grow() {
  const size_t count = slots_.empty() ? kFirstSlots : 2 * slots_.size();
  std::vector<Slot> slots(count);
  entries_.reserve(count / 2);
  for (size_t index = 0; index < entries_.size(); ++index) {
    place(slots, entries_[index].hash, static_cast<uint32_t>(index + 1));
  }
  slots_.swap(slots);
}

void ShapeMemory::place(std::vector<Slot>& slots, uint64_t hash, uint32_t entry) {
  const size_t mask = slots.size() - 1;
  size_t at = hash & mask;
  while (slots[at].entry) at = (at + 1) & mask;
  slots[at] = {Slot::check_of(hash), entry};
}

char* ShapeMemory::room_for(size_t size) {
  if (!room_ || size > room_left_) {
    const size_t block_size = std::max(size, kBlockBytes);
    std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(block_size);
    blocks_.push_back(std::move(block));
    room_ = blocks_.back().get();
    room_left_ = block_size;
  }
  char* const at = room_;
  room_ += size;
  room_left_ -= size;
  return at;
}
