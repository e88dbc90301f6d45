// Turns runs of lines and curves into the text of a path's "d" attribute. It is the bulk of most pictures, so the form
// is the shortest that is cheap to make: relative whole numbers, with no letter or blank that can be left out. Only the
// first move is absolute, so the text after it is the same wherever the same shape is drawn.
#pragma once

#include <vector>

#include "writer/output_file.h"

enum class PathUse {
  kStroke,  // a run that starts elsewhere starts a subpath, and one that ends at its start is closed
  kArea     // runs are connected until end_subpath()
};

// Text that grows as an OutputFile does: ask for room, fill what is needed, pass the end. Its room is kept when it is
// cleared, so a picture's paths are made without allocating once the first few are done.
class TextBuffer {
 public:
  char* reserve(size_t count) {
    if (bytes_.size() - used_ < count) bytes_.resize(std::max(2 * bytes_.size(), used_ + count));
    return bytes_.data() + used_;
  }
  void advance(const char* end) { used_ = static_cast<size_t>(end - bytes_.data()); }
  void clear() { used_ = 0; }
  std::string_view view() const { return {bytes_.data(), used_}; }

 private:
  std::vector<char> bytes_;
  size_t used_ = 0;
};

// Takes points in device space.
class PathData {
 public:
  PathData(Point top_left, PathUse use) : top_left_(top_left), use_(use) {}

  // Begins another path, in the same buffer.
  void restart(PathUse use);

  PathUse use() const { return use_; }
  void begin_run(Point start);
  void line_to(Point end);
  void curve_to(Point first, Point second, Point end);
  void end_subpath();

  // The text so far; empty until the first run begins.
  std::string_view text() const { return text_.view(); }
  TextBuffer& buffer() { return text_; }
  // Where the text after the first move begins, and where that move goes in the file.
  size_t shape_start() const { return shape_start_; }
  Point origin() const { return origin_; }

 private:
  template <typename... Numbers>
  void command(char letter, Numbers... numbers);
  Point step_to(Point point) const { return vector_in_file(point - current_); }

  TextBuffer text_;
  Point top_left_;
  PathUse use_;
  Point start_;
  Point current_;
  Point origin_;
  size_t shape_start_ = 0;
  bool in_subpath_ = false;
  bool has_moved_ = false;
  char last_letter_ = 0;
};
