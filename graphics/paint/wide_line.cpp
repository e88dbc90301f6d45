#include "graphics/paint/wide_line.h"

#include <numbers>

#include "graphics/path/geometry.h"

namespace {

using std::numbers::pi;

// A round cap has a point for each unit of the line's width, within these bounds.
constexpr int kFewestRoundPoints = 4;
constexpr int kMostRoundPoints = 100;

// Two ends and the closing point.
constexpr size_t kMostPolygonPoints = 2 * kMostRoundPoints + 1;

constexpr auto kPolygonKinds = [] {
  std::array<PathKind, kMostPolygonPoints> kinds{};
  for (PathKind& kind : kinds) kind = PATH_LINETO;
  kinds[0] = PATH_MOVETO;
  return kinds;
}();

// The sine of half the angle at which a line doubles back on itself, and has no miter.
constexpr double kDoublingBack = 1e-6;

struct Polygon {
  std::array<IntPoint, kMostPolygonPoints> points;
  size_t count = 0;

  void add(IntPoint point) { points[count++] = point; }
  Outline outline() { return Outline{points, kPolygonKinds}.part(0, count); }
};

// The coordinates in which an end is built: from its vertex, with x along the segment.
struct Frame {
  Vector vertex;
  Vector axis;

  IntPoint place(Vector local) const { return (vertex + axis * local.x + axis.turned_left() * local.y).grid_point(); }
};

enum class End { kStart, kFinish };

// The ends of a segment without length face apart, and so make a whole dot.
Frame frame_at(IntPoint vertex, IntPoint other_end, End end) {
  if (vertex == other_end) return {vertex, {end == End::kStart ? 1.0 : -1.0, 0}};
  const Vector along = Vector(other_end) - vertex;
  return {vertex, along / along.length()};
}

// Appends the points of a cap, which lies behind the vertex.
void pslcappts(Polygon& polygon, const Frame& frame, int32_t width, LineCap cap) {
  const double half = width / 2;
  polygon.add(frame.place({0, -half}));
  if (cap == LineCap::kRound) {
    const int steps = std::clamp(width, kFewestRoundPoints, kMostRoundPoints) - 1;
    for (int i = 1; i < steps; ++i) polygon.add(frame.place(unit_vector(1.5 * pi - i * pi / steps) * half));
  } else if (cap == LineCap::kSquare) {
    polygon.add(frame.place({-half, -half}));
    polygon.add(frame.place({-half, half}));
  }
  polygon.add(frame.place({0, half}));
}

// Appends the cap at one end of a segment.
void pslcap(Polygon& polygon, int32_t width, IntPoint vertex, IntPoint other_end, LineCap cap, End end) {
  pslcappts(polygon, frame_at(vertex, other_end, end), width, cap);
}

// The outermost point of a miter or bevel, in half widths, where the next segment leaves at an angle to this one.
Vector join_tip(const PolyLine& line, double angle) {
  const double outside = angle >= 0 ? -1 : 1;
  const Vector halfway = unit_vector(std::abs(angle) / 2);
  if (line.join == LineJoin::kMiter && halfway.y >= kDoublingBack && 1 / halfway.y <= line.miter_limit) {
    return {-halfway.x / halfway.y, outside};
  }
  return unit_vector(angle).turned_left() * -outside;
}

// Appends this segment's half of the join with the segment that leads to `neighbour`.
void psljoin(Polygon& polygon, const PolyLine& line, IntPoint vertex, IntPoint other_end, IntPoint neighbour) {
  if (line.join == LineJoin::kRound || other_end == vertex || neighbour == vertex) {
    return pslcap(polygon, line.width, vertex, other_end, LineCap::kRound, End::kStart);
  }
  const Frame frame = frame_at(vertex, other_end, End::kStart);
  const Vector onward = Vector(neighbour) - vertex;
  const Vector tip = join_tip(line, std::atan2(frame.axis.cross(onward), frame.axis.dot(onward)));
  const double half = line.width / 2;
  for (const Vector point : {Vector(0, -1), tip, Vector(0, 1)}) polygon.add(frame.place(point * half));
}

// The polygon of the segment that ends in a point of the line.
void build_segment_polygon(Polygon& polygon, const PolyLine& line, size_t index) {
  const std::span<const IntPoint> points = line.outline.points;
  const size_t last = points.size() - 1;
  const bool is_closed = last > 1 && points[0] == points[last];
  const IntPoint from = points[index - 1], to = points[index];
  polygon.count = 0;
  if (index > 1 || is_closed) {
    psljoin(polygon, line, from, to, points[index > 1 ? index - 2 : last - 1]);
  } else {
    pslcap(polygon, line.width, from, to, line.cap, End::kStart);
  }
  if (index < last || is_closed) {
    psljoin(polygon, line, to, from, points[index < last ? index + 1 : 1]);
  } else {
    pslcap(polygon, line.width, to, from, line.cap, End::kFinish);
  }
  polygon.add(polygon.points[0]);
}

}  // namespace

int for_each_segment_polygon(const PolyLine& line, const std::function<int(FillPolygon&)>& fill) {
  Polygon polygon;
  for (size_t i = 1; i < line.outline.points.size(); ++i) {
    build_segment_polygon(polygon, line, i);
    poll_work(polygon.count);
    FillPolygon record{FillRule::kEvenOdd, line.color, polygon.outline()};
    if (fill(record)) return 1;
  }
  return 0;
}
