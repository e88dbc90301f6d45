#include "writer/stroke_ink.h"

#include <cmath>

#include "writer/path_data.h"

namespace {

struct Vector {
  double x = 0;
  double y = 0;

  Vector operator+(Vector other) const { return {x + other.x, y + other.y}; }
  Vector operator-(Vector other) const { return {x - other.x, y - other.y}; }
  Vector operator*(double factor) const { return {x * factor, y * factor}; }
  bool is_zero() const { return x == 0 && y == 0; }
  double length() const { return std::sqrt(x * x + y * y); }  // of whole units, far from overflowing
  Vector unit() const {
    // Steps on an axis, most of a line's, need no root.
    if (y == 0) return {x > 0 ? 1.0 : -1.0, 0};
    if (x == 0) return {0, y > 0 ? 1.0 : -1.0};
    const double size = length();
    return {x / size, y / size};
  }
  Vector across() const { return {-y, x}; }
};

// A miter whose length is this near the limit may be painted either way, so its tip is counted.
constexpr double kMiterLimitSlack = 1.01;

class InkWalk {
 public:
  InkWalk(const StrokeShape& shape, Vector pen) : shape_(shape), half_(shape.half_width), current_(pen) {}

  void move(Vector to) {
    end_subpath();
    start_ = current_ = to;
    has_moved_ = true;
  }
  void line(Vector to) {
    if (!has_moved_) move(current_);
    if (to.x == current_.x && to.y == current_.y) return;
    const Vector direction = (to - current_).unit(), side = direction.across() * half_;
    add(current_ + side);
    add(current_ - side);
    add(to + side);
    add(to - side);
    turn(direction, direction);
    current_ = to;
  }
  void curve(Vector first, Vector second, Vector to) {
    if (!has_moved_) move(current_);
    const Vector from = current_;
    const Vector leaving = !(first - from).is_zero()    ? first - from
                           : !(second - from).is_zero() ? second - from
                                                        : to - from;
    const Vector arriving = !(to - second).is_zero() ? to - second : !(to - first).is_zero() ? to - first : to - from;
    if (leaving.is_zero()) return;
    // The curve lies within its points' hull, and its ink within half a width of that.
    for (const Vector point : {from, first, second, to}) add_square(point, half_);
    turn(leaving.unit(), arriving.unit());
    current_ = to;
  }
  void close() {
    if (!has_moved_) return;
    if (current_.x != start_.x || current_.y != start_.y) line(start_);
    if (has_direction_) {
      join(start_, last_, first_);
    } else {
      add_square(start_, half_ * std::sqrt(2.0));
    }
    // A closed subpath has no ends to cap, and the next begins at its start.
    has_direction_ = false;
    is_closed_ = true;
    current_ = start_;
    end_subpath();
  }
  void end_subpath() {
    if (has_moved_ && !is_closed_) {
      if (has_direction_) {
        cap(start_, first_ * -1);
        cap(current_, last_);
      } else if (shape_.cap == TOBZ_CAP_BUTT) {
        add(current_);
      } else {
        // A dot: a round cap's disc, or a square cap's square, which viewers turn either way.
        add_square(current_, half_ * std::sqrt(2.0));
      }
    }
    has_moved_ = has_direction_ = is_closed_ = false;
  }

  Vector current() const { return current_; }

  Box box() const {
    // Far enough for any stroke that a page can hold, and within what a Box may be grown by.
    constexpr double kFarthest = Box::kFar / 4;
    const auto low = [&](double value) { return static_cast<int>(std::floor(std::max(value, -kFarthest))); };
    const auto high = [&](double value) { return static_cast<int>(std::ceil(std::min(value, kFarthest))); };
    if (!has_ink_) return {};
    return {{low(low_.x), low(low_.y)}, {high(high_.x), high(high_.y)}};
  }

 private:
  void add(Vector point) {
    if (!has_ink_) {
      low_ = high_ = point;
      has_ink_ = true;
      return;
    }
    low_ = {std::min(low_.x, point.x), std::min(low_.y, point.y)};
    high_ = {std::max(high_.x, point.x), std::max(high_.y, point.y)};
  }
  void add_square(Vector centre, double reach) {
    add({centre.x - reach, centre.y - reach});
    add({centre.x + reach, centre.y + reach});
  }
  // A piece that leaves in one direction and arrives in another; where one arrived before, the two are joined.
  void turn(Vector leaving, Vector arriving) {
    if (has_direction_) {
      join(current_, last_, leaving);
    } else {
      first_ = leaving;
      has_direction_ = true;
    }
    last_ = arriving;
  }
  void join(Vector corner, Vector in, Vector out) {
    if (in.x == out.x && in.y == out.y) return;
    add_square(corner, half_);
    if (shape_.join == TOBZ_JOIN_ROUND || shape_.join == TOBZ_JOIN_BEVEL) return;
    // The miter's length in widths is one over the sine of half the angle between the two pieces, and its tip lies
    // on the outer side of the corner.
    const double sine_twice = (in + out).length(), outward = (in - out).length();
    if (outward == 0 || sine_twice * shape_.miter_limit * kMiterLimitSlack < 2) return;
    const Vector tip = corner + (in - out) * (half_ * 2 / (sine_twice * outward));
    add(tip);
  }
  void cap(Vector end, Vector outward) {
    if (shape_.cap == TOBZ_CAP_ROUND) return add_square(end, half_);
    if (shape_.cap != TOBZ_CAP_SQUARE) return;
    const Vector along = end + outward * half_, side = outward.across() * half_;
    add(along + side);
    add(along - side);
  }

  const StrokeShape& shape_;
  const double half_;
  Vector start_, current_;
  Vector first_, last_;  // the directions in which the subpath leaves its start and arrives at its pen
  bool has_moved_ = false;
  bool has_direction_ = false;
  bool is_closed_ = false;
  bool has_ink_ = false;
  Vector low_, high_;
};

}  // namespace

StrokeInk stroke_ink(std::span<const int> steps, Point pen, const StrokeShape& shape) {
  bool is_level_and_upright = true;
  Vector current{1.0 * pen.x, 1.0 * pen.y};
  InkWalk walk(shape, current);
  for (const int *step = steps.data(), *const end = step + steps.size(); step != end;) {
    const char letter = static_cast<char>(*step++);
    const int* const numbers = step;
    step += step_numbers(letter);
    const auto at = [&](int index) { return Vector{current.x + numbers[index], current.y + numbers[index + 1]}; };
    switch (letter) {
      case 'M': walk.move(current = {1.0 * numbers[0], 1.0 * numbers[1]}); break;
      case 'm':
      case 'l':
        is_level_and_upright = is_level_and_upright && letter == 'm';
        current = at(0);
        letter == 'm' ? walk.move(current) : walk.line(current);
        break;
      case 'h':
      case 'v':
        (letter == 'h' ? current.x : current.y) += numbers[0];
        walk.line(current);
        break;
      case 'c': {
        is_level_and_upright = false;
        const Vector first = at(0), second = at(2);
        walk.curve(first, second, current = at(4));
        break;
      }
      case 'z':
        walk.close();
        current = walk.current();
        break;
      default: return {Box::everything(), false};  // steps that this does not know are taken to reach anywhere
    }
  }
  walk.end_subpath();
  return {walk.box(), is_level_and_upright};
}
