// Filling: every painted area ends here, and leaves as one polygon or as whatever emulates it.
#pragma once

#include "graphics/path/path.h"

// Fills the current path and clears it; or, when one is given, fills that path, which may be flattened and closed.
int psfill(FillRule rule, Path* own_path = nullptr);

// Draws a finished polygon of closed, flat contours by whichever route the device needs. Its points may be changed.
int pspoly(FillPolygon& polygon);
