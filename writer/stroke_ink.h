// Where a stroke's paint may reach. Strokes that are joined into one element are painted as one path, so an edge pixel
// that two of them cover is blended once rather than twice; a stroke is joined only where its ink lies clear of the
// ink already in the element. The box must hold all of the ink, and is tight for the short straight dashes of a line.
#pragma once

#include <span>

#include "writer/geometry.h"

struct StrokeShape {
  double half_width = 0.5;  // of the width that is written
  int cap = TOBZ_CAP_BUTT;
  int join = TOBZ_JOIN_MITER;
  double miter_limit = TOBZ_MITER_LIMIT;  // in widths, as the file's miter limit
};

struct StrokeInk {
  Box box;                           // rounded outwards to whole units
  bool is_level_and_upright = true;  // whether all its lines are
};

// The ink of a stroke of steps, in the file's space. The steps' first move, if it is relative, counts from `pen`.
StrokeInk stroke_ink(std::span<const int> steps, Point pen, const StrokeShape& shape);
