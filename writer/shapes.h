// Writes path elements, and writes a shape that recurs only once. Text set in embedded fonts draws each glyph as a
// path, and a page repeats few glyphs many times. So the second time that a shape is drawn with the same attributes
// (its text after the first move is the same: the shape may lie elsewhere) it is written with an id, and every further
// time it is placed by a <use> with a translation. A <use> draws a copy of the element as if it stood in the <use>'s
// place, so the copy takes the clip of the place where it is used, not the one where the element stands.
#pragma once

#include <string>
#include <unordered_map>

#include "writer/path_data.h"

// A finished path element in the file's terms.
struct PathElement {
  TextBuffer data;         // "d": an absolute move to `origin`, then relative steps from `shape_start` on
  size_t shape_start = 0;  // where the shape's own text begins
  Point origin;
  std::string attributes;  // each with its leading blank

  std::string_view shape() const { return data.view().substr(shape_start); }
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

  // A shape's text and the attributes after it. An element is looked up by its two parts, without copying them.
  struct Key {
    std::string text;
    size_t shape_size;
  };
  struct KeyView {
    std::string_view shape;
    std::string_view attributes;

    bool operator==(const KeyView&) const = default;
  };
  static KeyView view(const Key& key) {
    return {std::string_view(key.text).substr(0, key.shape_size), std::string_view(key.text).substr(key.shape_size)};
  }
  static KeyView view(const KeyView& key) { return key; }
  struct KeyHash {
    using is_transparent = void;
    template <typename AnyKey>
    size_t operator()(const AnyKey& key) const {
      const KeyView parts = view(key);
      const std::hash<std::string_view> hash;
      return hash(parts.shape) * 31 + hash(parts.attributes);
    }
  };
  struct KeyEqual {
    using is_transparent = void;
    template <typename Left, typename Right>
    bool operator()(const Left& left, const Right& right) const {
      return view(left) == view(right);
    }
  };

  std::unordered_map<Key, Shape, KeyHash, KeyEqual> shapes_;
  size_t bytes_ = 0;
  int last_id_ = 0;
};
