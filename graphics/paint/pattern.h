// Fills in a Pattern colour space: the pattern's procedure runs once for each tile, clipped to the path. Tiles are
// spaced by the pattern's BBox, from the lower left corner of the path's box in pattern space.
#pragma once

#include "graphics/device.h"

// Paints the current path with the current pattern, if one is set. The graphics state is as before, whatever happens.
int fill_with_pattern(FillRule rule);
