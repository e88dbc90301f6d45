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

// How a line gets to the device: as it is, though perhaps clipped; as dashes; or as polygons.
enum class LineRoute { kDevice, kDashes, kPolygons };

// The route that a line needs. Any but the first takes one flat subpath at a time.
LineRoute pslemchk(const PolyLine& line);

// The kinds of a line that is one segment.
inline constexpr std::array kSegmentKinds{PATH_MOVETO, PATH_LINETO};
