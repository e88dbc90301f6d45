#include "graphics/polygon/intersection.h"

#include <numbers>

namespace {

// Half of what keeps two vertices apart. Then both pieces of an edge that is split at a nearby vertex are shorter than
// the edge, and no three vertices can each lie on the edge between the other two.
constexpr double kLineTolerance = kPlyTolerance / 2;

// The distance from an edge's line, positive on its left.
double offset_from(Vector point, Edge edge) {
  return edge.direction().cross(point - edge.from) / edge.direction().length();
}

bool is_on_line(Vector point, Edge edge) { return std::abs(offset_from(point, edge)) < kLineTolerance; }

bool runs_along(Edge edge, Edge line) { return is_on_line(edge.from, line) && is_on_line(edge.to, line); }

bool is_end_of(Vector point, Edge edge) { return plyPointsEqual(point, edge.from) || plyPointsEqual(point, edge.to); }

bool straddles(Edge edge, Edge line) { return (offset_from(edge.from, line) < 0) != (offset_from(edge.to, line) < 0); }

bool ends_within(Edge edge, Edge other, Vector* end) {
  *end = lies_within(edge.from, other) ? edge.from : edge.to;
  return lies_within(*end, other);
}

}  // namespace

double plyNormalizeAngle(double radians) { return std::remainder(radians, 2 * std::numbers::pi); }

EdgePosition plySegmentPosition(Vector point, Edge edge) {
  if (plyPointsEqual(point, edge.from)) return EdgePosition::kStart;
  if (plyPointsEqual(point, edge.to)) return EdgePosition::kEnd;
  if (edge.direction().dot(point - edge.from) <= 0) return EdgePosition::kBefore;
  return edge.direction().dot(point - edge.to) >= 0 ? EdgePosition::kBeyond : EdgePosition::kInside;
}

bool lies_within(Vector point, Edge edge) {
  return is_on_line(point, edge) && plySegmentPosition(point, edge) == EdgePosition::kInside;
}

Meeting plyCollinearOverlap(Edge first, Edge second) {
  const auto [low, high] = std::minmax({plySegmentPosition(second.from, first), plySegmentPosition(second.to, first)});
  if (high == EdgePosition::kBefore || low == EdgePosition::kBeyond) return Meeting::kApart;
  return high == EdgePosition::kStart || low == EdgePosition::kEnd ? Meeting::kEndToEnd : Meeting::kOverlap;
}

Meeting plyIntersectSegments(Edge first, Edge second, Vector* crossing) {
  if (plyPointsEqual(first.from, first.to)) return Meeting::kFirstIsPoint;
  if (plyPointsEqual(second.from, second.to)) return Meeting::kSecondIsPoint;
  const int shared_ends = is_end_of(second.from, first) + is_end_of(second.to, first);
  if (shared_ends == 2) return Meeting::kIdentical;
  if (runs_along(second, first)) return plyCollinearOverlap(first, second);
  if (runs_along(first, second)) return plyCollinearOverlap(second, first);
  if (ends_within(second, first, crossing) || ends_within(first, second, crossing)) return Meeting::kCrossing;
  if (shared_ends == 1) return Meeting::kEndToEnd;
  if (!straddles(first, second) || !straddles(second, first)) return Meeting::kApart;
  // The offsets have opposite signs, so the point stays on the edge however flat the crossing is.
  const double before = offset_from(first.from, second);
  const double after = offset_from(first.to, second);
  *crossing = first.from + first.direction() * (before / (before - after));
  return Meeting::kCrossing;
}

int winding_share(Vector point, Edge edge) {
  const bool ends_above = edge.to.y > point.y;
  if ((edge.from.y > point.y) == ends_above) return 0;
  const bool is_on_left = edge.direction().cross(point - edge.from) > 0;
  if (is_on_left != ends_above) return 0;
  return ends_above ? 1 : -1;
}
