#include "writer/shapes.h"

namespace {

char* append(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

// Returns the size of the shape's text.
size_t write_path(OutputFile& file, const PathElement& element, int id) {
  file << "<path";
  if (id) file << " id=\"s" << id << '"';
  file << " d=\"";
  const std::span<const int> steps = element.steps.view();
  write_path_text(file, steps.first(element.shape_start));
  const size_t shape_size = write_path_text(file, steps.subspan(element.shape_start));
  file << '"' << element.attributes << "/>\n";
  return shape_size;
}

}  // namespace

void ShapeMemory::write(OutputFile& file, const PathElement& element) {
  const std::span<const int> shape = element.shape();
  const KeyView key{{reinterpret_cast<const char*>(shape.data()), shape.size_bytes()}, element.attributes};
  const auto found = shapes_.find(key);
  if (found == shapes_.end()) {
    const size_t size = write_path(file, element, 0) + key.attributes.size();
    if (shapes_.size() < kMostShapes && bytes_ + size <= kMostBytes) {
      bytes_ += size;
      shapes_.emplace(Key{std::string(key.shape).append(key.attributes), key.shape.size()}, Shape{element.origin});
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
  char* out = file.reserve(40 + 3 * OutputFile::kLongestNumber);
  out = append(out, "<use xlink:href=\"#s");
  out = OutputFile::write_int(out, shape_found.id);
  *out++ = '"';
  if (offset.x) out = append(OutputFile::write_int(append(out, " x=\""), offset.x), "\"");
  if (offset.y) out = append(OutputFile::write_int(append(out, " y=\""), offset.y), "\"");
  file.advance(append(out, "/>\n"));
}
