#include "writer/shapes.h"

namespace {

void write_path(OutputFile& file, const PathElement& element, int id) {
  file << "<path";
  if (id) file << " id=\"s" << id << '"';
  file << " d=\"" << element.data.view() << '"' << element.attributes << "/>\n";
}

}  // namespace

void ShapeMemory::write(OutputFile& file, const PathElement& element) {
  const KeyView key{element.shape(), element.attributes};
  const auto found = shapes_.find(key);
  if (found == shapes_.end()) {
    const size_t size = key.shape.size() + key.attributes.size();
    if (shapes_.size() < kMostShapes && bytes_ + size <= kMostBytes) {
      bytes_ += size;
      shapes_.emplace(Key{std::string(key.shape).append(key.attributes), key.shape.size()}, Shape{element.origin});
    }
    return write_path(file, element, 0);
  }
  Shape& shape = found->second;
  if (!shape.id) {
    shape = {element.origin, ++last_id_};
    return write_path(file, element, shape.id);
  }
  file << "<use xlink:href=\"#s" << shape.id << '"';
  const Point offset = element.origin - shape.origin;
  if (offset.x) file.attribute("x", offset.x);
  if (offset.y) file.attribute("y", offset.y);
  file << "/>\n";
}
