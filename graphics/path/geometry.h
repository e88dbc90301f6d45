// Plane geometry for the path and painting code. It works in double precision, where no sum or product of coordinates
// overflows and a short step still moves a far point.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>

#include "graphics/device.h"
#include "runtime/numeric.h"

// A position on the device grid: truncated towards zero, and saturated.
inline IntPoint truncated(Point point) { return {saturate<int32_t>(point.x), saturate<int32_t>(point.y)}; }

inline Point to_point(IntPoint point) { return {static_cast<float>(point.x), static_cast<float>(point.y)}; }

struct Vector {
  double x = 0;
  double y = 0;

  Vector() = default;
  Vector(double across, double up) : x(across), y(up) {}
  Vector(Point point) : x(point.x), y(point.y) {}
  Vector(IntPoint point) : x(point.x), y(point.y) {}

  Vector operator+(Vector other) const { return {x + other.x, y + other.y}; }
  Vector operator-(Vector other) const { return {x - other.x, y - other.y}; }
  Vector operator*(double factor) const { return {x * factor, y * factor}; }
  Vector operator/(double divisor) const { return {x / divisor, y / divisor}; }

  double dot(Vector other) const { return x * other.x + y * other.y; }
  // Positive when the other vector points to the left of this one.
  double cross(Vector other) const { return x * other.y - y * other.x; }
  double length() const { return std::sqrt(dot(*this)); }
  Vector turned_left() const { return {-y, x}; }

  Point point() const { return {static_cast<float>(x), static_cast<float>(y)}; }
  // Single precision comes first, so that a result just short of a whole number does not lose a unit.
  IntPoint grid_point() const { return truncated(point()); }
  IntPoint nearest() const { return {saturate<int32_t>(std::round(x)), saturate<int32_t>(std::round(y))}; }
};

inline Vector unit_vector(double radians) { return {std::cos(radians), std::sin(radians)}; }

// The distance from a point to the nearest point of a segment.
inline double distance_to_segment(Vector point, Vector from, Vector to) {
  const Vector along = to - from;
  const double square = along.dot(along);
  const double nearest = square > 0 ? std::clamp(along.dot(point - from) / square, 0.0, 1.0) : 0;
  return (point - from - along * nearest).length();
}

// Widens a box to hold a point.
inline void extend(IntBox& box, IntPoint point) {
  box = {std::min(box.x0, point.x), std::min(box.y0, point.y), std::max(box.x1, point.x), std::max(box.y1, point.y)};
}

// The least box around some points; around none it is empty.
inline IntBox bounds_of(std::span<const IntPoint> points) {
  IntBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const IntPoint point : points) extend(box, point);
  return box;
}

// What two boxes have in common, their edges included.
inline IntBox intersection(const IntBox& a, const IntBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

inline bool is_empty(const IntBox& box) { return box.x0 > box.x1 || box.y0 > box.y1; }

// The index behind the subpath that holds a point.
inline size_t subpath_end(std::span<const PathKind> kinds, size_t index) {
  return std::find(kinds.begin() + index + 1, kinds.end(), PATH_MOVETO) - kinds.begin();
}

// Hands each subpath to `action`, until that answers nonzero. Answers whether it did.
template <class Action>
int for_each_subpath(const Outline& outline, Action&& action) {
  for (size_t first = 0, end; first < outline.points.size(); first = end) {
    end = subpath_end(outline.kinds, first);
    poll_work(end - first);
    if (action(outline.part(first, end - first))) return 1;
  }
  return 0;
}

// The same for the two ends of each segment of a flat outline.
template <class Action>
int for_each_segment(const Outline& outline, Action&& action) {
  for (size_t i = 1; i < outline.points.size(); ++i) {
    poll_work();
    if (outline.kinds[i] != PATH_MOVETO && action(outline.points[i - 1], outline.points[i])) return 1;
  }
  return 0;
}
