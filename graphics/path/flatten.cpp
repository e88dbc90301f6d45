// Flattening: a curve is halved until each part lies within the flatness of its chord.

#include <algorithm>

#include "graphics/gstate.h"
#include "graphics/path/geometry.h"

namespace {

constexpr int kMaxLinesPerCurve = 499;
constexpr int kPointsPerCurve = 3;

// The two control points together never have more than this share in a point of the curve.
constexpr double kControlWeight = 0.75;

struct Bezier {
  Vector start, first_control, second_control, end;
};

// The point of a curve at a parameter from 0 to 1.
Vector PATH_BezierPoint(const Bezier& curve, double t) {
  const double s = 1 - t;
  return curve.start * (s * s * s) + curve.first_control * (3 * t * s * s) + curve.second_control * (3 * t * t * s) +
         curve.end * (t * t * t);
}

Vector midpoint(Vector a, Vector b) { return (a + b) / 2; }

// The middle alone would not do: that of an S lies on the chord. A curve through infinity is left as one line.
bool needs_halving(const Bezier& curve, Vector middle, double flatness) {
  return psdist(middle.point(), midpoint(curve.start, curve.end).point()) > flatness ||
         kControlWeight * distance_to_segment(curve.first_control, curve.start, curve.end) > flatness ||
         kControlWeight * distance_to_segment(curve.second_control, curve.start, curve.end) > flatness;
}

// Appends the lines that stand for a curve. The halves share the allowance, so a vast curve is coarse evenly.
void PATH_SubdivideCurve(ChargedVector<PathPoint>& points, const Bezier& curve, int most_lines, double flatness) {
  const Vector middle = PATH_BezierPoint(curve, 0.5);
  if (most_lines < 2 || !needs_halving(curve, middle, flatness)) {
    points.push_back({PATH_LINETO, curve.end.point()});
    return;
  }
  const Vector before = midpoint(curve.start, curve.first_control);
  const Vector between = midpoint(curve.first_control, curve.second_control);
  const Vector after = midpoint(curve.second_control, curve.end);
  PATH_SubdivideCurve(points, {curve.start, before, midpoint(before, between), middle}, most_lines / 2, flatness);
  PATH_SubdivideCurve(points, {middle, midpoint(between, after), after, curve.end}, (most_lines + 1) / 2, flatness);
}

bool is_curve_point(const PathPoint& point) { return point.kind == PATH_CURVETO; }

bool starts_curve(std::span<const PathPoint> points) {
  return points.size() >= kPointsPerCurve && std::ranges::all_of(points.first(kPointsPerCurve), is_curve_point);
}

void append_flattened_curve(Path& flat, std::span<const PathPoint> points) {
  const int first = PATH_Size(flat);
  const Bezier curve{flat.points.back().position, points[0].position, points[1].position, points[2].position};
  PATH_SubdivideCurve(flat.points, curve, kMaxLinesPerCurve, gxs->flatness);
  const int lines = PATH_Size(flat) - first;
  PATH_AdjustAttached(flat, first, lines - kPointsPerCurve);
  poll_work(lines);
}

}  // namespace

int PATH_Flatten(Path& path) {
  poll_bytes(path.points.size() * sizeof(PathPoint));
  if (std::ranges::none_of(path.points, is_curve_point)) return 0;
  Path flat{{}, path.attachments, path.box};
  flat.points.reserve(2 * path.points.size());
  for (std::span<const PathPoint> rest = path.points; !rest.empty();) {
    if (starts_curve(rest)) {
      append_flattened_curve(flat, rest);
      rest = rest.subspan(kPointsPerCurve);
    } else {
      // What is left of a curve that was never completed counts as lines.
      flat.points.push_back({is_curve_point(rest[0]) ? PATH_LINETO : rest[0].kind, rest[0].position});
      rest = rest.subspan(1);
    }
    if (PATH_Size(flat) > kMaxPathPoints) return fail(PSERR_LIMITCHECK);
  }
  path = std::move(flat);
  return 0;
}
