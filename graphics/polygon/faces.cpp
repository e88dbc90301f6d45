// Tracing the faces of a cleaned set, and giving them their holes.

#include <numbers>
#include <optional>

#include "base/poll.h"
#include "graphics/polygon/polygon_set.h"

namespace {

// How far a sample point lies from the edge of its face, where there is room. It is well beyond what snapping to
// vertices can move an edge, so another set with the same edge sees the point on the same side.
constexpr double kSampleOffset = 0.01;

// The side of a contour on which its face lies.
enum Side { kLeft, kRight };

using Steps = std::vector<PlyStep>;

Edge edge_of(const PLY& set, PlyStep step) {
  const Edge edge = set.segments[step.segment].edge;
  return step.reversed ? Edge{edge.to, edge.from} : edge;
}

double angle_of(const PLY& set, PlyStep step) {
  return set.segments[step.segment].angle + (step.reversed ? std::numbers::pi : 0);
}

// The steps that lead away from each vertex.
std::vector<Steps> list_exits(const PLY& set) {
  std::vector<Steps> exits(set.vertices.size());
  for (int32_t i = 0; i < std::ssize(set.segments); ++i) {
    exits[set.segments[i].start_vertex].push_back({i, false});
    exits[set.segments[i].end_vertex].push_back({i, true});
  }
  return exits;
}

// The step after this one that turns most towards the face.
std::optional<PlyStep> next_step(const PLY& set, const std::vector<Steps>& exits, PlyStep step, Side side) {
  const PLY_SEGMENT& segment = set.segments[step.segment];
  std::optional<PlyStep> best;
  double sharpest = 0;
  for (const PlyStep exit : exits[step.reversed ? segment.start_vertex : segment.end_vertex]) {
    poll_work();
    if (exit.segment == step.segment) continue;
    const double turn = plyNormalizeAngle(angle_of(set, exit) - angle_of(set, step)) * (side == kLeft ? 1 : -1);
    if (best && turn <= sharpest) continue;
    best = exit;
    sharpest = turn;
  }
  return best;
}

// The contour around the face on one side of a segment, or nothing when it does not close. A contour may pass a vertex
// several times, so it ends only where it would repeat its first step.
Steps plyTraceFace(PLY& set, const std::vector<Steps>& exits, int32_t segment, Side side) {
  Steps contour;
  std::optional<PlyStep> step = PlyStep{segment, false};
  do {
    bool& traced = set.segments[step->segment].side_traced[step->reversed == (side == kLeft) ? kRight : kLeft];
    if (std::exchange(traced, true)) return {};
    contour.push_back(*step);
    step = next_step(set, exits, *step, side);
    if (!step) return {};
  } while (*step != contour.front());
  return contour;
}

// The area within a contour, positive when it runs clockwise.
double plyFaceArea(const PLY& set, const Steps& contour) {
  // Measured from the origin, a small face far away would drown in rounding errors.
  const Vector corner = edge_of(set, contour.front()).from;
  double sum = 0;
  for (const PlyStep step : contour) {
    const Edge edge = edge_of(set, step);
    sum += (edge.from - corner).cross(edge.direction());
  }
  return sum / -2;
}

// The side of its outer contour on which a polygon's area lies.
Side plyFaceOrientation(const PLY_POLYGON& polygon) { return polygon.area >= 0 ? kRight : kLeft; }

// The distance from the middle of a step to the nearest other edge of a polygon.
double room_beside(const PLY& set, const PLY_POLYGON& polygon, PlyStep step) {
  const Vector middle = edge_of(set, step).middle();
  double room = std::numeric_limits<double>::max();
  for (const Steps& contour : polygon.contours) {
    poll_work(contour.size());
    for (const PlyStep other : contour) {
      const auto [from, to] = edge_of(set, other);
      if (other.segment != step.segment) room = std::min(room, distance_to_segment(middle, from, to));
    }
  }
  return room;
}

// Puts the sample point beside the first edge where the face is wide enough, or else where it is widest.
void place_sample(const PLY& set, PLY_POLYGON& polygon) {
  const double inwards = plyFaceOrientation(polygon) == kLeft ? 1 : -1;
  double widest = -1;
  for (const PlyStep step : polygon.contours.front()) {
    const double offset = std::min(room_beside(set, polygon, step) / 2, kSampleOffset);
    if (offset <= widest) continue;
    widest = offset;
    const Edge edge = edge_of(set, step);
    polygon.sample = edge.middle() + edge.direction().turned_left() * (inwards * offset / edge.direction().length());
    if (offset == kSampleOffset) return;
  }
}

// The polygon of a contour that was traced with its face on one side.
PLY_POLYGON plyInitPolygon(const PLY& set, Steps contour, Side side) {
  PLY_POLYGON polygon;
  polygon.area = plyFaceArea(set, contour);
  polygon.inverted = plyFaceOrientation(polygon) != side;
  polygon.box = PlyBox::around(edge_of(set, contour.front()));
  for (const PlyStep step : contour) polygon.box = polygon.box.joined(PlyBox::around(edge_of(set, step)));
  polygon.contours.push_back(std::move(contour));
  place_sample(set, polygon);
  return polygon;
}

// Appends the polygon on one side of a segment. Answers 1 when its contour does not close.
int plyGrowPolygons(PLY& set, const std::vector<Steps>& exits, int32_t segment, Side side) {
  Steps contour = plyTraceFace(set, exits, segment, side);
  if (contour.empty()) return 1;
  set.polygons.push_back(plyInitPolygon(set, std::move(contour), side));
  return 0;
}

// Whether the outside of a group of segments lies within a face that has no holes yet. Contours do not cross, so one
// segment decides; a face that it borders belongs to the group itself.
bool plyPolygonInsidePolygon(const PLY& set, const PLY_POLYGON& face, const PLY_POLYGON& island) {
  const int32_t segment = island.contours.front().front().segment;
  const Vector point = set.segments[segment].edge.middle();
  if (!face.box.holds(point)) return false;
  const Steps& border = face.contours.front();
  poll_work(border.size());
  return std::ranges::find(border, segment, &PlyStep::segment) == border.end() &&
         plyPointInSimplePolygon(point, plyPolygonToSimple(set, face).get(), nullptr);
}

// The faces around an island are nested, so the innermost is the smallest.
PLY_POLYGON* innermost_face_around(PLY& set, const PLY_POLYGON& island) {
  PLY_POLYGON* innermost = nullptr;
  poll_work(set.polygons.size());
  for (PLY_POLYGON& face : set.polygons) {
    if (face.inverted || (innermost && std::abs(face.area) >= std::abs(innermost->area))) continue;
    if (plyPolygonInsidePolygon(set, face, island)) innermost = &face;
  }
  return innermost;
}

void add_hole(PLY_POLYGON& face, const PLY_POLYGON& island) {
  Steps& hole = face.contours.emplace_back(island.contours.front());
  if (plyFaceOrientation(face) != plyFaceOrientation(island)) return;
  std::ranges::reverse(hole);
  for (PlyStep& step : hole) step.reversed = !step.reversed;
}

}  // namespace

int PLY_CreateNewPolygons(PLY& set) {
  if (set.state != PlyState::kCleaned) return 1;
  const std::vector<Steps> exits = list_exits(set);
  for (int32_t i = 0; i < std::ssize(set.segments); ++i) {
    for (const Side side : {kLeft, kRight}) {
      if (!set.segments[i].side_traced[side] && plyGrowPolygons(set, exits, i, side)) return 1;
    }
  }
  set.state = PlyState::kPolygonsMade;
  return 0;
}

int PLY_ResolveIslands(PLY& set) {
  if (set.islands_resolved) return 1;
  std::vector<std::pair<PLY_POLYGON*, const PLY_POLYGON*>> holes;
  for (const PLY_POLYGON& island : set.polygons) {
    if (!island.inverted) continue;
    if (PLY_POLYGON* const face = innermost_face_around(set, island)) holes.emplace_back(face, &island);
  }
  for (const auto& [face, island] : holes) add_hole(*face, *island);
  for (PLY_POLYGON& face : set.polygons) {
    if (face.contours.size() > 1) place_sample(set, face);
  }
  set.islands_resolved = true;
  return 0;
}

Contours plyPolygonToSimple(const PLY& set, const PLY_POLYGON& polygon) {
  Contours list;
  for (const Steps& steps : polygon.contours) {
    poll_work(steps.size());
    Contours contour = PLY_AllocSimplePolygon(static_cast<int32_t>(steps.size()) + 1);
    contour->append(edge_of(set, steps.front()).from);
    for (const PlyStep step : steps) contour->append(edge_of(set, step).to);
    insert_contour(list, std::move(contour));
  }
  return list;
}
