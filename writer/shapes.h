// Writes path elements, and writes a shape that recurs only once. Text set in embedded fonts draws each glyph as a
// path, and a page repeats few glyphs many times. So the second time that a shape is drawn with the same attributes
// (its text after the first move is the same: the shape may lie elsewhere) it is written with an id, and every further
// time it is placed by a <use> with a translation. A <use> draws a copy of the element as if it stood in the <use>'s
// place, so the copy takes the clip of the place where it is used, not the one where the element stands.
#pragma once

#include <string>
#include <unordered_map>

#include "writer/output_file.h"

// A finished path element in the file's terms.
struct PathElement {
  std::string data;        // "d": an absolute move to `origin`, then relative steps from `shape_start` on
  size_t shape_start = 0;  // where the shape's own text begins
  Point origin;
  std::string attributes;  // each with its leading blank
};

class ShapeMemory {
 public:
  // What one picture remembers at most. Shapes beyond it are written in full.
  static constexpr size_t kMostShapes = 4096;
  static constexpr size_t kMostBytes = 1 << 20;

  void write(OutputFile& file, const PathElement& element);

 private:
  struct Shape {
    Point origin;  // of the element that has the id
    int id = 0;    // 0 while it has been written once without one
  };

  std::unordered_map<std::string, Shape> shapes_;
  size_t bytes_ = 0;
  int last_id_ = 0;
};
