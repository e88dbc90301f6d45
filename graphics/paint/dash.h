// Cutting a line into its dashes, for a device that cannot and for `strokepath`.
#pragma once

#include <functional>

#include "graphics/device.h"

// Whether a pattern in device units is too fine to be told from a solid line, or has no length at all.
bool looks_solid(const Dash& dash);

// Hands `draw` each dash of one flat subpath as a solid line, and stops when that fails; so this answers 0. Dashes far
// outside the clip may be left out. The pattern must not look solid.
int for_each_dash(const PolyLine& line, const std::function<int(PolyLine&)>& draw);
