// The interpreter's coordinates have 32 bits and the writer's 16. Nearly all geometry fits; the rest is cut down so
// that everything within the writer's range looks as it should.
#pragma once

#include <vek/writer.h>

#include <span>

#include "filter/writer_library.h"
#include "graphics/path/geometry.h"
#include "graphics/path/path.h"
#include "runtime/numeric.h"

constexpr bool is_in_writer_range(IntPoint point) {
  return std::in_range<int16_t>(point.x) && std::in_range<int16_t>(point.y);
}
constexpr bool is_in_writer_range(const IntBox& box) {
  return is_in_writer_range(IntPoint{box.x0, box.y0}) && is_in_writer_range(IntPoint{box.x1, box.y1});
}

// The nearest point that the writer can take; fractions are dropped.
template <class Number>
constexpr TobzPoint writer_point(Number x, Number y) {
  return integer_point(saturate<int16_t>(x), saturate<int16_t>(y));
}

enum class PathUse { kStroke, kArea };

// The outline within the range. A stroke loses what lies outside. An area's outside parts are pressed onto the border
// of the range, which leaves the winding number of every point inside as it was.
IntPath confine_to_writer_range(const Outline& outline, PathUse use);
