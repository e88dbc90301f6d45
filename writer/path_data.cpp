#include "writer/path_data.h"

namespace {

// The numbers of the step that has most, a curve.
constexpr size_t kMostNumbers = *std::max_element(kStepNumberCounts.begin(), kStepNumberCounts.end());
// The room that a step's text may take at most: its letter, and its numbers at their longest with a blank before each.
constexpr size_t kStepRoom = (kMostNumbers + 1) * OutputFile::kLongestNumber;
// Room is asked for this many steps at a time, far less than the file's buffer.
constexpr size_t kStepsAtOnce = 32;
static_assert(kStepsAtOnce * kStepRoom <= OutputFile::kBufferSize / 8);

}  // namespace

void write_path_text(OutputFile& file, std::span<const int> steps) {
  char last_letter = 0;
  for (const int *step = steps.data(), *const end = step + steps.size(); step != end;) {
    char* out = file.reserve(kStepsAtOnce * kStepRoom);
    for (size_t left = kStepsAtOnce; left != 0 && step != end; --left) {
      const char letter = static_cast<char>(*step++);
      const size_t count = step_numbers(letter);
      // More numbers after a move would mean a line.
      bool follows_number = letter == last_letter && letter != 'M' && letter != 'm';
      if (!follows_number) *out++ = letter;
      for (const int* const numbers_end = step + count; step != numbers_end; ++step) {
        if (follows_number && *step >= 0) *out++ = ' ';
        out = OutputFile::write_int(out, *step);
        follows_number = true;
      }
      last_letter = letter;
    }
    file.advance(out);
  }
}

Box steps_box(std::span<const int> steps) {
  Box box;
  Point current, start;
  for (const int *step = steps.data(), *const end = step + steps.size(); step != end;) {
    const char letter = static_cast<char>(*step++);
    const int* const numbers = step;
    step += step_numbers(letter);
    switch (letter) {
      case 'M': current = start = {numbers[0], numbers[1]}; break;
      case 'm': current = start = {current.x + numbers[0], current.y + numbers[1]}; break;
      case 'l': current = {current.x + numbers[0], current.y + numbers[1]}; break;
      case 'h': current.x += numbers[0]; break;
      case 'v': current.y += numbers[0]; break;
      case 'c':
        box.add({current.x + numbers[0], current.y + numbers[1]});
        box.add({current.x + numbers[2], current.y + numbers[3]});
        current = {current.x + numbers[4], current.y + numbers[5]};
        break;
      case 'z': current = start; break;
      default: break;
    }
    box.add(current);
  }
  return box;
}

void PathData::restart(PathUse use) {
  steps_.clear();
  use_ = use;
  shape_start_ = 0;
  in_subpath_ = has_moved_ = false;
  last_letter_ = 0;
}

void PathData::restart_with(std::span<const int> steps, Point pen) {
  restart(PathUse::kStroke);
  if (steps.size() < 3 || steps[0] != 'm') return;
  origin_ = {pen.x + steps[1], pen.y + steps[2]};
  command('M', origin_.x, origin_.y);
  shape_start_ = steps_.view().size();
  has_moved_ = true;
  const std::span<const int> rest = steps.subspan(3);
  int* out = steps_.reserve(rest.size());
  steps_.advance(std::copy(rest.begin(), rest.end(), out));
}

void PathData::begin_other_run(Point start) {
  if (in_subpath_ && use_ == PathUse::kArea) return line_to(start);
  end_subpath();
  if (has_moved_) {
    const Point step = step_to(start);
    command('m', step.x, step.y);
  } else {
    origin_ = point_in_file(start, top_left_);
    command('M', origin_.x, origin_.y);
    shape_start_ = steps_.view().size();
    has_moved_ = true;
  }
  start_ = current_ = start;
  in_subpath_ = true;
}

// After a close the pen is back at the start, which the next relative move counts from.
void PathData::end_subpath() {
  if (in_subpath_ && (use_ == PathUse::kArea || current_ == start_)) {
    command('z');
    current_ = start_;
  }
  in_subpath_ = false;
}
