// Turns runs of lines and curves into the text of a path's "d" attribute. It is the bulk of most pictures, so the form
// is the shortest that is cheap to make: relative whole numbers, with no letter or blank that can be left out.
#pragma once

#include "writer/output_file.h"

enum class PathUse {
  kStroke,  // a run that starts elsewhere starts a subpath, and one that ends at its start is closed
  kArea     // runs are connected until end_subpath()
};

// Takes points in device space.
class PathData {
 public:
  PathData(OutputFile& file, Point top_left, PathUse use) : file_(file), top_left_(top_left), use_(use) {}

  PathUse use() const { return use_; }
  void begin_run(Point start);
  void line_to(Point end);
  void curve_to(Point first, Point second, Point end);
  void end_subpath();

 private:
  template <typename... Numbers>
  void command(char letter, Numbers... numbers);
  Point step_to(Point point) const { return vector_in_file(point - current_); }

  OutputFile& file_;
  Point top_left_;
  PathUse use_;
  Point start_;
  Point current_;
  bool in_subpath_ = false;
  char last_letter_ = 0;
};
