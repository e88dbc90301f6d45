// A wide line as polygons, one for each segment with its two ends: a cap, or this segment's half of a join. They all
// turn the same way, so that the nonzero rule fills their union.
#pragma once

#include <functional>

#include "graphics/device.h"

// Hands `fill` the polygon of each segment of one flat subpath, and stops when that fails.
int for_each_segment_polygon(const PolyLine& line, const std::function<int(FillPolygon&)>& fill);
