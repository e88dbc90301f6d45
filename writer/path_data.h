// Turns runs of lines and curves into the steps of a path's "d" attribute, and the steps into its text. The text is the
// bulk of most pictures, so its form is the shortest that is cheap to make: relative whole numbers, with no letter or
// blank that can be left out. Only the first move is absolute, so the steps after it are the same wherever the same
// shape is drawn.
//
// A step is its letter and its numbers, kept as whole numbers. The text follows from the steps alone, and different
// steps never make the same text, so paths are compared and shapes looked up by their steps. Text is made only for an
// element that is written in full: a stroke that joins its figure, or a shape placed by reference, needs none.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "writer/output_file.h"

enum class PathUse {
  kStroke,  // a run that starts elsewhere starts a subpath, and one that ends at its start is closed
  kArea     // runs are connected until end_subpath()
};

// How many numbers follow each letter of a step; none follow 'z', nor a letter that no step has.
inline constexpr std::array<unsigned char, 128> kStepNumberCounts = [] {
  std::array<unsigned char, 128> counts{};
  counts['M'] = counts['m'] = counts['l'] = 2;
  counts['h'] = counts['v'] = 1;
  counts['c'] = 6;
  return counts;
}();
constexpr size_t step_numbers(char letter) { return kStepNumberCounts[static_cast<unsigned char>(letter) & 127]; }

// Steps that grow as an OutputFile does: ask for room, fill what is needed, pass the end. The room is kept when they
// are cleared, so a picture's paths are made without allocating once the first few are done.
class Steps {
 public:
  Steps() = default;
  Steps(const Steps& other) { *this = other; }
  Steps& operator=(const Steps& other) {
    if (this == &other) return *this;
    items_ = other.items_;
    used_ = items_.data() + (other.used_ - other.items_.data());
    room_end_ = items_.data() + items_.size();
    return *this;
  }
  // The room moves with the vector, which keeps its storage when moved; what is left behind is empty.
  Steps(Steps&& other) noexcept { *this = std::move(other); }
  Steps& operator=(Steps&& other) noexcept {
    if (this == &other) return *this;
    items_ = std::move(other.items_);
    used_ = std::exchange(other.used_, nullptr);
    room_end_ = std::exchange(other.room_end_, nullptr);
    other.items_.clear();
    return *this;
  }

  // Trades steps and room with the other.
  void swap(Steps& other) noexcept {
    items_.swap(other.items_);
    std::swap(used_, other.used_);
    std::swap(room_end_, other.room_end_);
  }

  int* reserve(size_t count) {
    if (!has_room(count)) grow(count);
    return used_;
  }
  bool has_room(size_t count) const { return static_cast<size_t>(room_end_ - used_) >= count; }
  void advance(int* end) { used_ = end; }
  void clear() { used_ = items_.data(); }
  // Keeps the first steps, `count` letters and numbers, and leaves out the rest.
  void truncate(size_t count) { used_ = items_.data() + std::min(count, view().size()); }
  std::span<const int> view() const { return {items_.data(), used_}; }

  friend bool operator==(const Steps& a, const Steps& b) { return std::ranges::equal(a.view(), b.view()); }

 private:
  void grow(size_t count) {
    const size_t used = static_cast<size_t>(used_ - items_.data());
    items_.resize(std::max(2 * items_.size(), used + count));
    used_ = items_.data() + used;
    room_end_ = items_.data() + items_.size();
  }

  // The end of the steps comes last and alone: a path's buffer trades places as soon as its last step is written, and
  // a copy that read the end together with the word beside it would wait for that write to reach the cache.
  std::vector<int> items_;
  int* room_end_ = nullptr;
  int* used_ = nullptr;  // the end of the steps
};

// Writes steps as text. The text of a path's steps is that of its first move followed by that of the rest.
void write_path_text(OutputFile& file, std::span<const int> steps);

// The box of the points of steps, in the file's space: the hull of a curve holds it.
Box steps_box(std::span<const int> steps);

// Takes points in device space.
class PathData {
 public:
  PathData(Point top_left, PathUse use) : top_left_(top_left), use_(use) {}

  // Begins another path, in the same steps.
  void restart(PathUse use);
  // Begins another stroke whose steps, up to the pen, are those of a stroke taken from the end of the last. Their
  // first is a relative move, which counts from `pen`, in the file's space.
  void restart_with(std::span<const int> steps, Point pen);

  PathUse use() const { return use_; }
  // Whether a run from this point goes on where the last one ended, rather than beginning a subpath of its own.
  bool continues_at(Point start) const { return in_subpath_ && start == current_; }
  void begin_run(Point start) {
    if (!continues_at(start)) begin_other_run(start);
  }
  // As begin_run() and then lines_to() or curves_to() for a run whose first point is `points[0]`, if it goes on where
  // the last ended and its steps fit the room that is there: most of a page's runs do, and they need no more. False,
  // with nothing done, for the others.
  [[gnu::always_inline]] bool goes_on_with_lines(const TobzPoint* points, int count) {
    if (!goes_on_at(points[0], (kMostLineNumbers + 1) * static_cast<size_t>(count))) return false;
    put_lines(steps_.reserve(0), points + 1, count);
    return true;
  }
  [[gnu::always_inline]] bool goes_on_with_curves(const TobzPoint* points, int curves) {
    if (!goes_on_at(points[0], kCurveStepSize * static_cast<size_t>(curves))) return false;
    put_curves(steps_.reserve(0), points + 1, curves);
    return true;
  }
  void line_to(Point end) {
    steps_.advance(put_line(steps_.reserve(kMostLineNumbers + 1), step_to(end), last_letter_));
    current_ = end;
  }
  void curve_to(Point first, Point second, Point end) {
    const Point a = step_to(first), b = step_to(second), c = step_to(end);
    command('c', a.x, a.y, b.x, b.y, c.x, c.y);
    current_ = end;
  }
  // As line_to and curve_to for each point or each three points. Most of a glyph's outline comes in runs, whose steps
  // are made where they are kept, with the pen and the last letter put back once at the end.
  void lines_to(const TobzPoint* ends, int count) {
    if (count > 0) put_lines(steps_.reserve((kMostLineNumbers + 1) * static_cast<size_t>(count)), ends, count);
  }
  void curves_to(const TobzPoint* points, int curves) {
    if (curves > 0) put_curves(steps_.reserve(kCurveStepSize * static_cast<size_t>(curves)), points, curves);
  }
  void end_subpath();

  // The steps so far; none until the first run begins.
  const Steps& steps() const { return steps_; }
  Steps& buffer() { return steps_; }
  // Writes the text of all steps.
  void write(OutputFile& file) const { write_path_text(file, steps_.view()); }
  // Where the steps after the first move begin, and where that move goes in the file.
  size_t shape_start() const { return shape_start_; }
  Point origin() const { return origin_; }
  // Where the next relative move counts from, in the file's space.
  Point pen() const { return point_in_file(current_, top_left_); }

 private:
  static constexpr size_t kMostLineNumbers = 2;
  static constexpr size_t kCurveStepSize = 1 + step_numbers('c');  // its letter and its numbers

  bool goes_on_at(const TobzPoint& start, size_t numbers) const {
    return continues_at(to_point(start)) && steps_.has_room(numbers);
  }
  // Makes the steps of lines_to() and curves_to() at `out`, where there is room for them.
  [[gnu::always_inline]] void put_lines(int* out, const TobzPoint* ends, int count) {
    Point current = current_;
    char last_letter = last_letter_;
    for (const TobzPoint* const stop = ends + count; ends != stop; ++ends) {
      const Point end = to_point(*ends);
      out = put_line(out, vector_in_file(end - current), last_letter);
      current = end;
    }
    steps_.advance(out);
    current_ = current;
    last_letter_ = last_letter;
  }
  [[gnu::always_inline]] void put_curves(int* out, const TobzPoint* points, int curves) {
    int* const out_end = out + kCurveStepSize * static_cast<size_t>(curves);
    Point current = current_;
    for (; out != out_end; out += kCurveStepSize, points += 3) {
      const Point first = vector_in_file(to_point(points[0]) - current);
      const Point second = vector_in_file(to_point(points[1]) - current);
      const Point end = to_point(points[2]), last = vector_in_file(end - current);
      out[0] = 'c';
      out[1] = first.x;
      out[2] = first.y;
      out[3] = second.x;
      out[4] = second.y;
      out[5] = last.x;
      out[6] = last.y;
      current = end;
    }
    steps_.advance(out_end);
    current_ = current;
    last_letter_ = 'c';
  }
  template <typename... Numbers>
  void command(char letter, Numbers... numbers) {
    int* end = steps_.reserve(sizeof...(numbers) + 1);
    *end++ = letter;
    ((*end++ = numbers), ...);
    steps_.advance(end);
    last_letter_ = letter;
  }
  // Puts a line's step at `out` in the letter that takes the fewest numbers, and answers where it ends. A line without
  // length matters only alone, where its caps make a dot, so elsewhere it is left out.
  static int* put_line(int* out, Point step, char& last_letter) {
    if (step == Point{} && last_letter != 'M' && last_letter != 'm') return out;
    if (step.y == 0) {
      *out++ = last_letter = 'h';
      *out++ = step.x;
    } else if (step.x == 0) {
      *out++ = last_letter = 'v';
      *out++ = step.y;
    } else {
      *out++ = last_letter = 'l';
      *out++ = step.x;
      *out++ = step.y;
    }
    return out;
  }
  void begin_other_run(Point start);
  Point step_to(Point point) const { return vector_in_file(point - current_); }

  Steps steps_;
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
