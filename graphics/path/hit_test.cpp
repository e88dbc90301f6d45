/*
 * Each test first flattens the caller's paths in place, so their curves are gone afterwards. The
 * area tests then clip lines against a closed whole-number copy, while the line test measures
 * distances on the flattened path, left open. If flattening fails, the answer is not written.
 */
#include "graphics/path/hit_test.h"

#include "graphics/gstate.h"
#include "graphics/path/crossings.h"
#include "graphics/path/geometry.h"

namespace {

// The inside test sends a ray this far along the diagonal, and asks whether its first piece starts this near.
constexpr int64_t kRayLength = 1000000;
constexpr int64_t kNear = 2;

IntPath closed_copy(const Path& path) {
  Path closed{path.points, {}, {}};
  PATH_CloseSubpaths(closed);
  return PATH_ReturnIntPath(closed);
}

bool is_near(IntPoint a, IntPoint b) {
  return std::abs(int64_t{a.x} - b.x) < kNear && std::abs(int64_t{a.y} - b.y) < kNear;
}

bool is_beside(Vector point, Vector from, Vector to, double reach) {
  const double length = (to - from).length();
  const Vector direction = length > 0 ? (to - from) / length : Vector(1, 0);
  // The ends are not extended: with a reach of 2, the segment (0,0) to (10,0) takes in (5,2) but
  // not (11,0).
  return direction.dot(point - from) >= 0 && direction.dot(point - to) <= 0 &&
         std::abs(direction.cross(point - from)) <= reach;
}

}  // namespace

int PATH_PointInside(Path& path, Point point, FillRule rule, bool* inside) {
  if (PATH_Flatten(path)) return 1;
  const IntPoint start = truncated(point);
  // The sum is made in 64 bits, then saturated: from x = 2147483000 the ray stops at 2147483647
  // instead of wrapping.
  const IntPoint end{saturate<int32_t>(start.x + kRayLength), saturate<int32_t>(start.y + kRayLength)};
  Segments pieces;
  psbreakline(rule, closed_copy(path).outline(), {start, end}, pieces);
  *inside = !pieces.empty() && is_near(pieces[0].from, start);
  return 0;
}

int PATH_PointAlong(Path& path, Point point, bool* along) {
  if (PATH_Flatten(path)) return 1;
  const auto is_hit = [&](const PathPoint& from, const PathPoint& to) {
    return to.kind != PATH_MOVETO && is_beside(point, from.position, to.position, std::abs(gxs->line_width) / 2);
  };
  *along = std::ranges::adjacent_find(path.points, is_hit) != path.points.end();
  return 0;
}

int PATH_Intersecting(Path& area, Path& lines, bool* intersecting) {
  if (PATH_Flatten(area) || PATH_Flatten(lines)) return 1;
  IntPath polygon = closed_copy(area);
  Segments pieces;
  *intersecting = for_each_segment(PATH_ReturnIntPath(lines).outline(), [&](IntPoint from, IntPoint to) {
    // Pieces are appended, but the first one ends the loop, so the list is empty at each call.
    psbreakline(FillRule::kEvenOdd, polygon.outline(), {from, to}, pieces);
    return !pieces.empty();
  });
  return 0;
}
