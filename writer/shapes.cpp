#include "writer/shapes.h"

namespace {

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

void ShapeMemory::write(OutputFile& file, const PathElement& element) {
  const std::span<const int> shape = element.shape();
  const KeyView key{
      {reinterpret_cast<const char*>(shape.data()), shape.size_bytes()}, element.attributes, element.joined_attributes};
  const auto found = shapes_.find(key);
  if (found == shapes_.end()) {
    write_path(file, element, 0);
    const size_t size = key.shape.size() + key.attributes.text.size() + key.joined_attributes.text.size();
    if (shapes_.size() < kMostShapes && bytes_ + size <= kMostBytes) {
      bytes_ += size;
      std::string bytes = std::string(key.shape).append(key.attributes.text).append(key.joined_attributes.text);
      shapes_.emplace(Key{std::move(bytes), key.shape.size(), key.attributes.text.size()}, Shape{element.origin});
    }
    return;
  }
  Shape& shape_found = found->second;
  if (!shape_found.id) {
    shape_found = {element.origin, ++last_id_};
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
