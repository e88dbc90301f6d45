#include "writer/shapes.h"

namespace {

void write_path(OutputFile& file, const PathElement& element, int id) {
  file << "<path";
  if (id) file << " id=\"s" << id << '"';
  file << " d=\"" << element.data << '"' << element.attributes << "/>\n";
}

}  // namespace

void ShapeMemory::write(OutputFile& file, const PathElement& element) {
  std::string key;
  key.reserve(element.data.size() - element.shape_start + element.attributes.size() + 1);
  key.append(element.data, element.shape_start).append(1, '"').append(element.attributes);
  const auto found = shapes_.find(key);
  if (found == shapes_.end()) {
    if (shapes_.size() < kMostShapes && bytes_ + key.size() <= kMostBytes) {
      bytes_ += key.size();
      shapes_.emplace(std::move(key), Shape{element.origin});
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
