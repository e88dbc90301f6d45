// Choosing the faces to keep, and handing them out.

#include "base/poll.h"
#include "base/trap.h"
#include "graphics/polygon/polygon_set.h"

namespace {

// Frees a polygon's contours. Its place is given up at the end of the pass.
void plyDeletePolygon(PLY_POLYGON& polygon) { polygon = {}; }

template <class Predicate>
void delete_polygons(PLY& set, Predicate&& is_unwanted) {
  for (PLY_POLYGON& polygon : set.polygons) {
    if (is_unwanted(polygon)) plyDeletePolygon(polygon);
  }
  std::erase_if(set.polygons, [](const PLY_POLYGON& polygon) { return polygon.contours.empty(); });
}

// Whether the outlines that a set was built from leave a point uncovered.
bool plyPointOutsideByRule(const PLY& set, Vector point, FillRule rule) {
  poll_bytes(set.segments.size() * sizeof(Edge));
  int64_t winding = 0;
  for (const PLY_SEGMENT& segment : set.segments) winding += segment.weight * winding_share(point, segment.edge);
  return rule == FillRule::kEvenOdd ? winding % 2 == 0 : winding == 0;
}

void mark_polygons_inside(PLY& set, const PLY& other) {
  for (PLY_POLYGON& polygon : set.polygons) polygon.inside = false;
  if (other.state != PlyState::kPolygonsMade) return;
  for (const PLY_POLYGON& cover : other.polygons) {
    const Contours contours = plyPolygonToSimple(other, cover);
    poll_bytes(set.polygons.size() * sizeof(Vector));
    for (PLY_POLYGON& polygon : set.polygons) {
      polygon.inside = polygon.inside || plyPointInSimplePolygon(polygon.sample, contours.get(), &cover.box);
    }
  }
}

enum class Keep { kInside, kOutside };

int reduce_against(PLY& set, const PLY& other, Keep keep) {
  if (set.state != PlyState::kPolygonsMade) return 1;
  mark_polygons_inside(set, other);
  delete_polygons(set, [keep](const PLY_POLYGON& polygon) { return polygon.inside != (keep == Keep::kInside); });
  return 0;
}

bool has_polygon(const PLY& set, int index) { return index >= 0 && index < std::ssize(set.polygons); }

}  // namespace

int PLY_RemoveInvertedPolygons(PLY& set) {
  delete_polygons(set, [](const PLY_POLYGON& polygon) { return polygon.inverted; });
  return 0;
}

int PLY_RemovePolygonsBasedOnRule(PLY& set, FillRule rule) {
  if (set.state != PlyState::kPolygonsMade) return 1;
  delete_polygons(set, [&](const PLY_POLYGON& polygon) { return plyPointOutsideByRule(set, polygon.sample, rule); });
  return 0;
}

int PLY_RemovePolygonsFallingOutside(PLY& set, const PLY& other) { return reduce_against(set, other, Keep::kInside); }

int PLY_RemovePolygonsFallingInside(PLY* set, const PLY* other) {
  return trap_guard(1, [&] { return reduce_against(*set, *other, Keep::kOutside); });
}

int PLY_NumberOfSimplePolygons(const PLY& set) {
  return set.state == PlyState::kPolygonsMade ? static_cast<int>(set.polygons.size()) : 1;
}

Contours PLY_GetSimplePolygon(const PLY& set, int index) {
  if (set.state != PlyState::kPolygonsMade || !has_polygon(set, index)) return nullptr;
  return plyPolygonToSimple(set, set.polygons[index]);
}

const PlyBox* PLY_GetSimplePolygonBBox(const PLY* set, int index) {
  return has_polygon(*set, index) ? &set->polygons[index].box : nullptr;
}
