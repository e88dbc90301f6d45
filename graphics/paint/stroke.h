// Stroking: a line leaves as one polyline where the device can draw it, and as dashes, polygons or clipped pieces where
// it cannot.
#pragma once

#include "graphics/device.h"

// `stroke`.
int psstroke();

// `strokepath`.
int psstrokepath();

// Draws a line by whichever route the device needs. Its points may be changed.
int psline(PolyLine& line);

// Rescales a line's points in place and sends it to the device as it is.
int pslinout(PolyLine& line);
