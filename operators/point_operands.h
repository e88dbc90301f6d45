// The checked fetches of the operators that take points and distances.
#pragma once

#include <span>

#include "graphics/matrix.h"
#include "interp/stacks.h"

// Reads pairs of numbers as points, deepest first; the last number lies at `depth`. Nothing is popped.
inline int fetch_points(std::span<Point> points, int depth = 0) {
  for (size_t i = points.size(); i-- > 0; depth += 2) {
    PSObject *x, *y;
    if (psopget2(kNumber, kNumber, &x, &y, depth + 1)) return 1;
    points[i] = {x->number(), y->number()};
  }
  return 0;
}

inline int fetch_point(Point* point, int depth = 0) { return fetch_points({point, 1}, depth); }
