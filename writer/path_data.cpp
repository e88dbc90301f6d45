#include "writer/path_data.h"

namespace {

// Most steps of a path are short, so those of one or two digits are written without the general conversion.
[[gnu::always_inline]] inline char* write_number(char* out, int number) {
  unsigned magnitude = static_cast<unsigned>(number);
  if (number < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  if (magnitude < 10) {
    *out++ = static_cast<char>('0' + magnitude);
  } else if (magnitude < 100) {
    *out++ = static_cast<char>('0' + magnitude / 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
  } else {
    out = std::to_chars(out, out + OutputFile::kLongestNumber - 1, magnitude).ptr;
  }
  return out;
}

}  // namespace

void PathData::restart(PathUse use) {
  text_.clear();
  use_ = use;
  shape_start_ = 0;
  in_subpath_ = has_moved_ = false;
  last_letter_ = 0;
}

template <typename... Numbers>
void PathData::command(char letter, Numbers... numbers) {
  char* end = text_.reserve((sizeof...(numbers) + 1) * OutputFile::kLongestNumber);
  // More numbers after a move would mean a line.
  bool follows_number = letter == last_letter_ && letter != 'M' && letter != 'm';
  if (!follows_number) *end++ = letter;
  for (const int number : std::initializer_list<int>{numbers...}) {
    if (follows_number && number >= 0) *end++ = ' ';
    end = write_number(end, number);
    follows_number = true;
  }
  text_.advance(end);
  last_letter_ = letter;
}

void PathData::begin_run(Point start) {
  if (in_subpath_ && start == current_) return;
  if (in_subpath_ && use_ == PathUse::kArea) return line_to(start);
  end_subpath();
  if (has_moved_) {
    const Point step = step_to(start);
    command('m', step.x, step.y);
  } else {
    origin_ = point_in_file(start, top_left_);
    command('M', origin_.x, origin_.y);
    shape_start_ = text_.view().size();
    has_moved_ = true;
  }
  start_ = current_ = start;
  in_subpath_ = true;
}

void PathData::line_to(Point end) {
  const Point step = step_to(end);
  // A line without length matters only alone, where its caps make a dot.
  if (step == Point{} && last_letter_ != 'M' && last_letter_ != 'm') return;
  if (step.y == 0) {
    command('h', step.x);
  } else if (step.x == 0) {
    command('v', step.y);
  } else {
    command('l', step.x, step.y);
  }
  current_ = end;
}

void PathData::curve_to(Point first, Point second, Point end) {
  const Point a = step_to(first), b = step_to(second), c = step_to(end);
  command('c', a.x, a.y, b.x, b.y, c.x, c.y);
  current_ = end;
}

// After a close the pen is back at the start, which the next relative move counts from.
void PathData::end_subpath() {
  if (in_subpath_ && (use_ == PathUse::kArea || current_ == start_)) {
    command('z');
    current_ = start_;
  }
  in_subpath_ = false;
}
