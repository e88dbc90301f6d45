/*
 * Resolves fills and clips into faces that do not overlap, and sends those to the device one by
 * one. Outlines are cut into closed contours, gathered in a set, built into faces and reduced by
 * the fill rule. Two such sets are intersected by building faces from the edges of both. A failed
 * step yields a null set, which callers pass on.
 */
#include "graphics/polygon/polygon_route.h"

#include "graphics/paint/fill.h"

namespace {

// Brings a set that has all of its segments to its faces.
int build_faces(PLY& set) {
  // Each step needs the state that the one before leaves, and the first nonzero answer skips the
  // rest.
  return PLY_CleanLineSegments(set) || PLY_CreateNewPolygons(set) || PLY_ResolveIslands(set) ||
         PLY_RemoveInvertedPolygons(set);
}

void add_closed_contour(PLY& set, std::span<const PathPoint> points) {
  Contours contour = PLY_AllocSimplePolygon(static_cast<int32_t>(points.size()) + 1);
  for (const PathPoint& point : points) contour->append(point.position);
  contour->append(points.front().position);
  PLY_AddLineSegment(set, std::move(contour));
}

Ref<PLY> covered_faces(std::span<const PathPoint> points, FillRule rule) {
  // A contour of n points has n edges once closed, so the point count stands for the edge count.
  if (points.size() > kMaxPlySegments) return nullptr;
  Ref<PLY> set = PLY_New();
  for (auto first = points.begin(), end = first; first != points.end(); first = end) {
    // The search starts one point on, or the subpath's own moveto would end it at once.
    end = std::ranges::find(first + 1, points.end(), PATH_MOVETO, &PathPoint::kind);
    add_closed_contour(*set, {first, end});
  }
  return build_faces(*set) || PLY_RemovePolygonsBasedOnRule(*set, rule) ? nullptr : set;
}

void add_faces(PLY& set, const PLY& source) {
  for (int i = 0; i < PLY_NumberOfSimplePolygons(source); ++i) {
    // PLY_AddLineSegment takes only the first contour of a list, so they are peeled off singly.
    for (Contours list = PLY_GetSimplePolygon(source, i); list;) PLY_AddLineSegment(set, detach_first(list));
  }
}

IntPath on_device_grid(const Contours& list) {
  IntPath path;
  for (const PLY_SIMPLEPOLYGON* contour = list.get(); contour; contour = contour->next) {
    for (int i = 0; i < contour->count; ++i) {
      path.points.push_back(contour->points[i].grid_point());
      path.kinds.push_back(i == 0 ? PATH_MOVETO : PATH_LINETO);
    }
  }
  return path;
}

}  // namespace

bool takes_polygon_route(const FillPolygon& polygon) {
  // A limit of 0 means no limit; with 100, an outline of 99 points qualifies and one of 100 does
  // not.
  return psc->ply_route && (psc->ply_limit == 0 || std::ssize(polygon.outline.points) < psc->ply_limit);
}

Ref<PLY> pspath2ply(const Path& path, FillRule rule) { return covered_faces(path.points, rule); }

Ref<PLY> psplymake(const FillPolygon& polygon) {
  const Outline& outline = polygon.outline;
  if (outline.points.empty()) return nullptr;
  std::vector<PathPoint> points;
  for (size_t i = 0; i < outline.points.size(); ++i) {
    points.push_back({outline.kinds[i], to_point(outline.points[i])});
  }
  return covered_faces(points, polygon.rule);
}

Ref<PLY> common_faces(const Ref<PLY>& first, const Ref<PLY>& second) {
  if (!first || !second) return nullptr;
  Ref<PLY> set = PLY_New();
  add_faces(*set, *first);
  add_faces(*set, *second);
  // Squares spanning 0 to 10 and 5 to 15 along both axes give three faces, of which only the
  // shared one from 5 to 10 passes both reductions.
  const bool failed = build_faces(*set) || PLY_RemovePolygonsFallingOutside(*set, *second) ||
                      PLY_RemovePolygonsFallingOutside(*set, *first);
  return failed ? nullptr : set;
}

void psclipply(Clip& clip, const Path& path, FillRule rule) {
  // Once a level is missing from the set, the later ones must not stand in for the whole clip.
  const Ref<PLY> faces = pspath2ply(path, rule);
  clip.polygons = clip.level_count == 0 ? faces : common_faces(clip.polygons, faces);
}

int psplyemit(const DevColor& color, const PLY& set) {
  for (int i = 0; i < PLY_NumberOfSimplePolygons(set); ++i) {
    IntPath face = on_device_grid(PLY_GetSimplePolygon(set, i));
    // Holes run against their outer contour, so a device may fill the piece by either rule.
    FillPolygon piece{FillRule::kNonzero, color, face.outline()};
    if (psplyout(piece)) return 1;
  }
  return 0;
}
