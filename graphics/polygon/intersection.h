// The geometric tests of the polygon library. Crossings are computed and so are never exact; whatever lies closer
// together than the tolerance is therefore taken to be the same.
#pragma once

#include "graphics/path/geometry.h"

// In device units, along each axis.
constexpr double kPlyTolerance = 0.001;

struct Edge {
  Vector from;
  Vector to;

  Vector direction() const { return to - from; }
  Vector middle() const { return (from + to) / 2; }
};

struct PlyBox {
  double x_min, y_min, x_max, y_max;

  static PlyBox around(Edge edge) {
    return {std::min(edge.from.x, edge.to.x), std::min(edge.from.y, edge.to.y), std::max(edge.from.x, edge.to.x),
            std::max(edge.from.y, edge.to.y)};
  }
  PlyBox joined(const PlyBox& other) const {
    return {std::min(x_min, other.x_min), std::min(y_min, other.y_min), std::max(x_max, other.x_max),
            std::max(y_max, other.y_max)};
  }
  bool holds(Vector point) const {
    return point.x >= x_min && point.x <= x_max && point.y >= y_min && point.y <= y_max;
  }
};

// Whether two points are the same within the tolerance.
inline bool plyPointsEqual(Vector a, Vector b) {
  return std::abs(a.x - b.x) < kPlyTolerance && std::abs(a.y - b.y) < kPlyTolerance;
}

// The same angle between minus and plus half a turn.
double plyNormalizeAngle(double radians);

enum class EdgePosition { kBefore = -2, kStart, kInside, kEnd, kBeyond };

// Where a point of an edge's line lies along the edge.
EdgePosition plySegmentPosition(Vector point, Edge edge);

// Whether a point lies on an edge and is neither of its ends.
bool lies_within(Vector point, Edge edge);

enum class Meeting { kSecondIsPoint = -2, kFirstIsPoint, kApart, kCrossing, kOverlap, kIdentical, kEndToEnd };

// How two edges of one line meet that are not identical.
Meeting plyCollinearOverlap(Edge first, Edge second);

// How two edges meet. The point is stored for a crossing, which includes an end of one that lies within the other.
Meeting plyIntersectSegments(Edge first, Edge second, Vector* crossing);

// What an edge adds to the winding number of a point, by a ray towards larger x. A vertex at the height of the ray
// counts as below it, so that of two edges which pass through it only one is crossed.
int winding_share(Vector point, Edge edge);
