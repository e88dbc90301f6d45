// Filling: every painted area ends here, and leaves as one polygon or as whatever emulates it.
#pragma once

#include <optional>

#include "graphics/path/path.h"

// Fills the current path and clears it; or, when one is given, fills that path, which may be flattened and closed.
int psfill(FillRule rule, Path* own_path = nullptr);

// Fills a path of one's own as psfill does, and leaves in `points` its whole-unit points as they were made for the
// polygon, before any rescaling; they stay as they were when nothing was filled.
int fill_own_path(FillRule rule, Path& path, IntPath& points);

// An outline that append_outline puts point for point on an empty path, at an offset.
struct PlacedOutline {
  Outline outline;
  Point offset;
  uint64_t kinds_number = 0;  // as a FillPolygon's, for the outline's kinds
};

// What a fill tells a line that follows it with the same points.
struct FillForLine {
  std::optional<DevColor> plain_color;  // the colour that the fill painted in, if that was plain, as paint_color says
  uint64_t number = 0;                  // with a plain colour, the fill's own number if the device got `points` so
  Outline points;                       // the points that the fill made, as they were made, if it made any
};

// Fills the path that `placed` makes, as fill_own_path does, with its points made in room that `points` keeps: they
// are its first points, and their kinds those of the outline, unless the route needs the path flattened. The path is
// made in `path` only when the fill needs more than its integer points. A `line`, where one is given, learns what the
// fill can tell it.
int fill_placed_outline(FillRule rule, const PlacedOutline& placed, Path& path, IntPath& points,
                        FillForLine* line = nullptr);

// Draws a finished polygon of closed, flat contours by whichever route the device needs. Its points may be changed.
int pspoly(FillPolygon& polygon);

// How a polygon gets to the device: as it is, or by emulating the clip or the fill rule.
enum class FillRoute { kDevice, kClip, kFillRule };

// The route that a polygon needs.
FillRoute pspemchk(const FillPolygon& polygon);

// Draws a polygon by a route that is already chosen.
int pspoly(FillPolygon& polygon, FillRoute route);

// Whether a polygon may overlap itself, so that the fill rule matters.
bool pspy_overlap(const FillPolygon& polygon);

// Draws a polygon as one thin line for each stretch of each row.
int pspline(const FillPolygon& polygon);

// Rescales a polygon's points in place and sends it to the device as it is.
int psplyout(FillPolygon& polygon);
