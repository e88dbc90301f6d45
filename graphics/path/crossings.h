// Where a straight line crosses a polygon, and which stretches of it lie inside. The scan-line fill, the interpreter's
// own clipping of lines and the hit tests all rest on this.
//
// A polygon is flat, and each of its subpaths ends with its first point. A line that only touches the outline, in a
// vertex or along edges, does not cross it there. The lists take their storage from the caller, who can lend them a
// local table and so save an allocation for each line.
#pragma once

#include <functional>
#include <memory_resource>
#include <vector>

#include "graphics/device.h"

struct Segment {
  IntPoint from;
  IntPoint to;

  bool operator==(const Segment&) const = default;
};

using Segments = std::pmr::vector<Segment>;

// Appends the stretches of a row that lie inside a polygon, from left to right.
void row_spans(FillRule rule, const Outline& polygon, int32_t y, Segments& spans);

// Appends the pieces of a segment that lie inside a polygon, in order. One without length has none.
void psbreakline(FillRule rule, const Outline& polygon, Segment segment, Segments& pieces);

// The same for a horizontal segment, in whole numbers. Its pieces run from left to right.
void pshorzline(FillRule rule, const Outline& polygon, Segment segment, Segments& pieces);

// Hands `draw` each piece of a segment that lies inside the clip levels from `level` on. A piece that fails is passed
// over, so this answers 0, but for a segment beyond the last level, which is drawn whole: then it answers what `draw`
// answers.
int psclipline(const std::function<int(Segment)>& draw, int level, Segment segment);

enum class Intersection { kNone, kPoint, kOverlap };

// How two segments meet. A single point is stored, rounded to the grid.
Intersection IntersectILines(Segment first, Segment second, IntPoint* point);
