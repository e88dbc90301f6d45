#include "writer/shapes.h"

namespace {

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
  file << "<use xlink:href=\"#s" << shape_found.id << '"';
  const Point offset = element.origin - shape_found.origin;
  if (offset.x) file.attribute("x", offset.x);
  if (offset.y) file.attribute("y", offset.y);
  file << "/>\n";
}
