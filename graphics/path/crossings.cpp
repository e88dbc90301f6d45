#include "graphics/path/crossings.h"

#include <algorithm>

#include "graphics/gstate.h"
#include "graphics/path/geometry.h"

namespace {

// The slope of an edge is kept in thousandths.
constexpr int64_t kSlopeScale = 1000;

// Enough for the crossings and pieces of one segment against all but a very ragged clip level.
constexpr size_t kLocalTableSize = 2048;

// Holds a product of three coordinates.
using Wide = __int128;

template <class Position>
struct Crossing {
  Position position;
  int direction;  // 1 where the edge rises through the line, else -1
};

using RowCrossing = Crossing<int32_t>;  // at an x coordinate
using LineCrossing = Crossing<double>;  // at a fraction of the segment

// Compare two positions: -1, 0 or 1.
int psintcmp(int32_t a, int32_t b) { return (a > b) - (a < b); }
int psfltcmp(double a, double b) { return (a > b) - (a < b); }

// The order of a row's crossings.
int psplycmp(const RowCrossing& a, const RowCrossing& b) { return psintcmp(a.position, b.position); }

// The vertex before one, round its subpath. The closing point is passed over, being the first one again.
size_t psplyprev(std::span<const PathKind> kinds, size_t vertex) {
  if (kinds[vertex] != PATH_MOVETO) return vertex - 1;
  const size_t end = subpath_end(kinds, vertex);
  return end - vertex > 2 ? end - 2 : end - 1;
}

// The vertex after one, likewise.
size_t psplynext(std::span<const PathKind> kinds, size_t vertex) {
  if (vertex + 1 < kinds.size() && kinds[vertex + 1] != PATH_MOVETO) return vertex + 1;
  size_t first = vertex;
  while (kinds[first] != PATH_MOVETO) --first;
  return vertex - first > 1 ? first + 1 : first;
}

struct Neighbours {
  size_t previous;
  size_t next;
};

// Both neighbours of a vertex.
Neighbours psvtxnbrs(std::span<const PathKind> kinds, size_t vertex) {
  return {psplyprev(kinds, vertex), psplynext(kinds, vertex)};
}

// Whether the outline, which leaves the line at a vertex, came to it from the other side. `side` gives -1, 0 or 1.
template <class Side>
bool psplycross(const Outline& polygon, size_t vertex, Side side) {
  auto [previous, next] = psvtxnbrs(polygon.kinds, vertex);
  // The count ends the walk round a subpath that was left open.
  for (size_t steps = polygon.points.size(); steps > 0 && side(polygon.points[previous]) == 0; --steps) {
    previous = psplyprev(polygon.kinds, previous);
  }
  return side(polygon.points[previous]) == -side(polygon.points[next]);
}

// Hands `found` each edge that crosses a line, with its direction. A vertex belongs to the edge that starts in it.
template <class Side, class Found>
void find_crossing_edges(const Outline& polygon, Side side, Found found) {
  poll_bytes(polygon.points.size_bytes());
  int end_side = 0;
  for (size_t i = 0; i < polygon.points.size(); ++i) {
    const int start_side = std::exchange(end_side, side(polygon.points[i]));
    if (polygon.kinds[i] == PATH_MOVETO || end_side == 0 || end_side == start_side) continue;
    if (start_side != 0 || psplycross(polygon, i - 1, side)) found(polygon.points[i - 1], polygon.points[i], end_side);
  }
}

// A path of millions of edges can cross one line with all of them.
template <class Position, class Compare>
void sort_crossings(std::pmr::vector<Crossing<Position>>& crossings, Compare compare) {
  std::ranges::sort(crossings, [&](const Crossing<Position>& a, const Crossing<Position>& b) {
    poll_work();
    return compare(a, b) < 0;
  });
}

// The crossings of a row, from left to right.
void psplyint(const Outline& polygon, int32_t y, std::pmr::vector<RowCrossing>& crossings) {
  const auto side = [y](IntPoint point) { return psintcmp(point.y, y); };
  find_crossing_edges(polygon, side, [&](IntPoint start, IntPoint end, int direction) {
    const int64_t slope = (int64_t{end.x} - start.x) * kSlopeScale / (int64_t{end.y} - start.y);
    crossings.push_back({saturate<int32_t>(start.x + (int64_t{y} - start.y) * slope / kSlopeScale), direction});
  });
  sort_crossings(crossings, psplycmp);
}

// The crossings of the line from an origin along a vector, in order.
void find_line_crossings(const Outline& polygon, Vector origin, Vector along,
                         std::pmr::vector<LineCrossing>& crossings) {
  const auto height = [&](Vector point) { return along.cross(point - origin); };
  const auto side = [&](IntPoint point) { return psfltcmp(height(point), 0); };
  find_crossing_edges(polygon, side, [&](Vector start, Vector end, int direction) {
    const Vector crossing = start + (end - start) * height(start) / (height(start) - height(end));
    crossings.push_back({along.dot(crossing - origin) / along.dot(along), direction});
  });
  sort_crossings(crossings, [](const auto& a, const auto& b) { return psfltcmp(a.position, b.position); });
}

// Hands `found` the ends of each stretch that lies inside by a fill rule.
template <class Position, class Found>
void find_spans(FillRule rule, const std::pmr::vector<Crossing<Position>>& crossings, Found found) {
  poll_work(crossings.size());
  int winding = 0;
  Position start{};
  for (const auto& [position, direction] : crossings) {
    if (winding == 0) start = position;
    winding = rule == FillRule::kEvenOdd ? !winding : winding + direction;
    if (winding == 0) found(start, position);
  }
}

// The line through a segment, as a x + b y + c = 0.
struct LineEquation {
  Wide a, b, c;

  explicit LineEquation(Segment segment)
      : a(Wide{segment.to.y} - segment.from.y),
        b(Wide{segment.from.x} - segment.to.x),
        c(Wide{segment.to.x} * segment.from.y - Wide{segment.from.x} * segment.to.y) {}

  Wide at(IntPoint point) const { return a * point.x + b * point.y + c; }
  bool misses(Segment other) const {
    const Wide from = at(other.from), to = at(other.to);
    return (from > 0 && to > 0) || (from < 0 && to < 0);
  }
};

int32_t rounded_quotient(Wide numerator, Wide denominator) {
  const Wide half = (denominator < 0 ? -denominator : denominator) / 2;
  return static_cast<int32_t>((numerator < 0 ? numerator - half : numerator + half) / denominator);
}

bool collinear_segments_overlap(Segment first, Segment second) {
  const auto bounds = [](Segment segment) { return bounds_of(std::array{segment.from, segment.to}); };
  return !is_empty(intersection(bounds(first), bounds(second)));
}

}  // namespace

void row_spans(FillRule rule, const Outline& polygon, int32_t y, Segments& spans) {
  std::pmr::vector<RowCrossing> crossings(spans.get_allocator());
  psplyint(polygon, y, crossings);
  find_spans(rule, crossings, [&](int32_t left, int32_t right) { spans.push_back({{left, y}, {right, y}}); });
}

void pshorzline(FillRule rule, const Outline& polygon, Segment segment, Segments& pieces) {
  const auto [left, right] = std::minmax(segment.from.x, segment.to.x);
  Segments spans(pieces.get_allocator());
  row_spans(rule, polygon, segment.from.y, spans);
  for (const auto& [from, to] : spans) {
    if (to.x < left || from.x > right) continue;
    pieces.push_back({{std::max(from.x, left), from.y}, {std::min(to.x, right), to.y}});
  }
}

void psbreakline(FillRule rule, const Outline& polygon, Segment segment, Segments& pieces) {
  if (segment.from == segment.to) return;
  if (segment.from.y == segment.to.y) return pshorzline(rule, polygon, segment, pieces);
  const Vector origin = segment.from;
  const Vector along = Vector(segment.to) - origin;
  const auto point_at = [&](double fraction) {
    return fraction <= 0 ? segment.from : fraction >= 1 ? segment.to : (origin + along * fraction).grid_point();
  };
  std::pmr::vector<LineCrossing> crossings(pieces.get_allocator());
  find_line_crossings(polygon, origin, along, crossings);
  find_spans(rule, crossings, [&](double start, double end) {
    if (end >= 0 && start <= 1) pieces.push_back({point_at(start), point_at(end)});
  });
}

int psclipline(const std::function<int(Segment)>& draw, int level, Segment segment) {
  if (level >= gxs->clip.level_count) return draw(segment);
  const ClipLevel& shape = gxs->clip.levels[level];
  std::array<std::byte, kLocalTableSize> table;
  std::pmr::monotonic_buffer_resource storage(table.data(), table.size());
  Segments pieces(&storage);
  psbreakline(shape.rule, gxs->clip.outline->outline().part(shape.first, shape.count), segment, pieces);
  // A piece that fails is passed over; the error it stored is raised once the stroke is done.
  for (const Segment piece : pieces) psclipline(draw, level + 1, piece);
  return 0;
}

Intersection IntersectILines(Segment first, Segment second, IntPoint* point) {
  const LineEquation one(first), other(second);
  if (one.misses(second) || other.misses(first)) return Intersection::kNone;
  const Wide denominator = one.a * other.b - other.a * one.b;
  if (denominator == 0) return collinear_segments_overlap(first, second) ? Intersection::kOverlap : Intersection::kNone;
  *point = {rounded_quotient(one.b * other.c - other.b * one.c, denominator),
            rounded_quotient(other.a * one.c - one.a * other.c, denominator)};
  return Intersection::kPoint;
}
