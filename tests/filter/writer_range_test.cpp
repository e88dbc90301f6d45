/*
 * The tests check that outlines reaching far beyond the 16-bit range keep their look after
 * confine_to_writer_range. Areas may change their course outside the range but must keep the
 * winding number at points inside it; strokes must keep the visible course itself. Both tests
 * first turn the outlines into fine polygons with flattened, which works on a single subpath.
 */
#include "filter/writer_range.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace {

using Place = std::array<double, 2>;

// The one subpath of an outline as a fine polygon.
std::vector<Place> flattened(const IntPath& path) {
  constexpr int kSteps = 2000;
  std::vector<Place> places;
  for (size_t i = 0; i < path.points.size(); ++i) {
    if (path.kinds[i] != PATH_CURVETO) {
      places.push_back({1.0 * path.points[i].x, 1.0 * path.points[i].y});
      continue;
    }
    // A curve takes three points, i to i + 2, and starts at the point before them, so it cannot
    // come first in a path. Steps begin at 1 because that start is already in the list; the i += 2
    // below, with the loop's own step, passes over the three points.
    for (int step = 1; step <= kSteps; ++step) {
      const double t = 1.0 * step / kSteps, s = 1 - t;
      const double weights[] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
      Place& place = places.emplace_back();
      for (int k = 0; k < 4; ++k) {
        place = {place[0] + weights[k] * path.points[i - 1 + k].x, place[1] + weights[k] * path.points[i - 1 + k].y};
      }
    }
    i += 2;
  }
  return places;
}

// Follows a ray from the point to the right and counts the edges it meets, +1 for those going up
// and -1 for those going down. The last place is joined to the first, so the polygon need not be
// closed.
int winding_number(const std::vector<Place>& polygon, double x, double y) {
  int winding = 0;
  Place from = polygon.empty() ? Place{} : polygon.back();
  for (const Place& to : polygon) {
    // One side includes the level y and the other does not, so a corner lying exactly on the ray
    // is not counted twice. Level edges do not cross, which also keeps the division below from
    // having a zero divisor.
    const bool crosses = (from[1] <= y) != (to[1] <= y);
    if (crosses && from[0] + (to[0] - from[0]) * (y - from[1]) / (to[1] - from[1]) > x) winding += to[1] > y ? 1 : -1;
    from = to;
  }
  return winding;
}

TEST(WriterRange, AreasKeepTheirWindingNumbers) {
  // The fixed seed gives the same 60 outlines on each run, with coordinates from -150000 to
  // 149999.
  std::mt19937 dice(1);
  int covered = 0;
  for (int round = 0; round < 60; ++round) {
    IntPath path;
    path.kinds = {PATH_MOVETO, PATH_LINETO, PATH_CURVETO, PATH_CURVETO, PATH_CURVETO, PATH_LINETO};
    const auto coordinate = [&] { return static_cast<int32_t>(dice() % 300000) - 150000; };
    while (path.points.size() < path.kinds.size()) path.points.push_back({coordinate(), coordinate()});

    const IntPath confined = confine_to_writer_range(path.outline(), PathUse::kArea);
    const std::vector<Place> before = flattened(path), after = flattened(confined);
    // Nine points, the outer ones near the limits of the 16-bit range. The halves keep them off
    // whole coordinates, where corners lie.
    for (const double x : {-32000.5, 0.5, 32000.5}) {
      for (const double y : {-32000.5, 0.5, 32000.5}) {
        covered += winding_number(before, x, y) != 0;
        EXPECT_EQ(winding_number(after, x, y), winding_number(before, x, y)) << round;
      }
    }
  }
  // Of the 540 samples, more than 100 must lie inside an area; otherwise the comparison could pass
  // on zeros alone.
  EXPECT_GT(covered, 100);
}

TEST(WriterRange, AFarCurveKeepsItsCourseWhereItShows) {
  // The parabola y = x * x / 300000, from far left to far right.
  IntPath path{{{-300000, 300000}, {-100000, -100000}, {100000, -100000}, {300000, 300000}},
               {PATH_MOVETO, PATH_CURVETO, PATH_CURVETO, PATH_CURVETO}};
  IntPath confined = confine_to_writer_range(path.outline(), PathUse::kStroke);
  // Movetos with nothing drawn after them, at the start or the end, are removed. What is left
  // begins and ends with the visible curve, as the checks of its ends and flattened need.
  while (confined.kinds[1] == PATH_MOVETO)
    confined = {{confined.points.begin() + 1, confined.points.end()},
                {confined.kinds.begin() + 1, confined.kinds.end()}};
  while (confined.kinds.back() == PATH_MOVETO) confined.points.pop_back(), confined.kinds.pop_back();
  EXPECT_EQ(confined.points.front().x, INT16_MIN);
  EXPECT_EQ(confined.points.back().x, INT16_MAX);
  double worst = 0;
  // Each flattened place is compared with the parabola at its own x, so the curve may be split
  // into other pieces as long as it stays within one unit.
  for (const auto [x, y] : flattened(confined)) worst = std::max(worst, std::abs(y - x * x / 300000));
  EXPECT_LT(worst, 1);
}

}  // namespace
