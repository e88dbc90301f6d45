// The clip of a picture. The filter sends it whole whenever it may have changed, so the calls only note what is wanted;
// apply() compares that with the groups that are open in the file, and writes the difference.
#pragma once

#include <array>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "writer/path_data.h"

// The most that one clip path may hold, and all levels together. More counts as want of memory.
constexpr size_t kMostClipSteps = 1 << 21;

// A clip path, kept for comparison. It takes runs as PathData does.
class ClipShape {
 public:
  void begin_run(Point start) { add({Verb::kRun, {start}}); }
  void line_to(Point end) { add({Verb::kLine, {end}}); }
  void curve_to(Point first, Point second, Point end) { add({Verb::kCurve, {first, second, end}}); }
  void lines_to(const TobzPoint* ends, int count) {
    for (int i = 0; i < count; ++i) line_to(to_point(ends[i]));
  }
  void curves_to(const TobzPoint* points, int curves) {
    for (int i = 0; i < curves; ++i, points += 3)
      curve_to(to_point(points[0]), to_point(points[1]), to_point(points[2]));
  }
  void end_subpath() { add({Verb::kEndSubpath, {}}); }
  void set_even_odd(bool even_odd) { even_odd_ = even_odd; }
  void clear() { steps_.clear(); }
  // Holds all that the shape lets through, in device space.
  Box box() const;
  size_t capacity() const { return steps_.capacity(); }

  void write(OutputFile& file, Point top_left) const;
  bool operator==(const ClipShape&) const = default;

 private:
  enum class Verb { kRun, kLine, kCurve, kEndSubpath };
  struct Step {
    Verb verb;
    std::array<Point, 3> points;
    bool operator==(const Step&) const = default;
  };

  void add(const Step& step) {
    if (steps_.size() == kMostClipSteps) throw std::bad_alloc();
    steps_.push_back(step);
  }

  std::vector<Step> steps_;
  bool even_odd_ = false;
};

class Clip {
 public:
  // Levels 1 to TOBZ_CLIP_REGIONS are the regions; any other number is ignored.
  static constexpr int kRectangleLevel = 0;

  void define(int level, const ClipShape& shape);
  void define_rectangle(Point low, Point high);
  void enable(int level, bool on) noexcept;

  // False when the file's groups are known to be the wanted ones.
  bool needs_applying() { return touched_ && (touched_ = !matches_open_groups()); }
  // Whether needs_applying() has anything to look at.
  bool may_need_applying() const { return touched_; }
  void apply(OutputFile& file, Point top_left);
  void close_groups(OutputFile& file, size_t keep = 0);
  // Holds all that the open groups let through, in device space.
  const Box& box() const { return box_; }

 private:
  struct Level {
    ClipShape shape;
    ClipShape written_shape;  // what `written_id` names in the file
    int written_id = 0;
    bool on = false;
  };

  static bool is_level(int level) { return level >= 0 && level <= TOBZ_CLIP_REGIONS; }
  static bool is_written(const Level& level) { return level.written_id && level.shape == level.written_shape; }
  bool matches_open_groups() const;
  void write_definition(Level& level, OutputFile& file, Point top_left);

  std::array<Level, TOBZ_CLIP_REGIONS + 1> levels_;
  std::optional<std::pair<Point, Point>> rectangle_;  // the corners of the rectangle level's shape, if it has them
  std::vector<int> open_ids_;
  Box box_ = Box::everything();
  int last_id_ = 0;
  bool touched_ = false;
};
