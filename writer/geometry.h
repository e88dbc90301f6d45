// The writer's own forms of the points and colours that arrive through the slots.
#pragma once

#include <vek/writer.h>

#include <algorithm>
#include <cstdint>

// A point or a vector in whole device units.
struct Point {
  int x = 0;
  int y = 0;

  bool operator==(const Point&) const = default;
  Point operator-(Point other) const { return {x - other.x, y - other.y}; }
};

inline Point to_point(const TobzPoint& point) { return {point.x.integer, point.y.integer}; }

// The least upright rectangle that holds some points, in whole device units. It holds none until a point is added, and
// meets nothing while it holds none.
struct Box {
  static constexpr int kFar = 1 << 24;  // beyond the reach of any point or margin, so no sum with it overflows

  Point low{kFar, kFar};
  Point high{-kFar, -kFar};

  static constexpr Box everything() { return {{-kFar, -kFar}, {kFar, kFar}}; }

  void add(Point point) {
    low = {std::min(low.x, point.x), std::min(low.y, point.y)};
    high = {std::max(high.x, point.x), std::max(high.y, point.y)};
  }
  // Both margin and coordinates are less than kFar.
  constexpr Box grown(int margin) const {
    return {{low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}};
  }
  constexpr Box intersection(const Box& other) const {
    return {{std::max(low.x, other.low.x), std::max(low.y, other.low.y)},
            {std::min(high.x, other.high.x), std::min(high.y, other.high.y)}};
  }
  constexpr bool holds(Point point) const {
    return point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y;
  }
  // Touching counts as meeting.
  constexpr bool meets(const Box& other) const {
    return low.x <= other.high.x && other.low.x <= high.x && low.y <= other.high.y && other.low.y <= high.y &&
           low.x <= high.x && low.y <= high.y && other.low.x <= other.high.x && other.low.y <= other.high.y;
  }

  bool operator==(const Box&) const = default;
};

// The device's y grows upwards and the file's downwards. The file's origin is the picture's top left corner.
constexpr Point vector_in_file(Point vector) { return {vector.x, -vector.y}; }
inline Point point_in_file(Point point, Point top_left) { return vector_in_file(point - top_left); }

// Takes (x, y) to (a x + c y + e, b x + d y + f).
struct Transform {
  double a, b, c, d, e, f;

  // Viewers disagree about what to do with one that is not, so it is never written.
  bool is_invertible() const { return std::max(a * d - b * c, b * c - a * d) > 1e-12; }
};

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  bool operator==(const Rgb&) const = default;
};

inline Rgb to_rgb(const TobzColor& color) {
  const int black = color.components[3].value;
  const auto light = [&](int ink) {
    return static_cast<uint8_t>(std::max(0, 255 - color.components[ink].value - black));
  };
  return {light(0), light(1), light(2)};
}
