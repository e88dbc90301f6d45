#include "graphics/paint/fill.h"

#include "graphics/color/device_color.h"
#include "graphics/paint/output.h"
#include "graphics/paint/pattern.h"
#include "graphics/paint/stroke.h"
#include "graphics/path/clip.h"
#include "graphics/path/crossings.h"
#include "graphics/path/geometry.h"
#include "graphics/polygon/polygon_route.h"

namespace {

constexpr float kSpanMiterLimit = 10;

bool share_an_end(Segment a, Segment b) { return a.from == b.from || a.from == b.to || a.to == b.from || a.to == b.to; }

bool edges_meet(Segment a, Segment b) {
  IntPoint point;
  return a.from != a.to && b.from != b.to && !share_an_end(a, b) &&
         IntersectILines(a, b, &point) != Intersection::kNone;
}

bool crosses_itself(std::span<const IntPoint> points) {
  for (size_t i = 1; i < points.size(); ++i) {
    for (size_t j = 1; j < i; ++j) {
      poll_work();
      if (edges_meet({points[i - 1], points[i]}, {points[j - 1], points[j]})) return true;
    }
  }
  return false;
}

bool overlap_strictly(const IntBox& a, const IntBox& b) {
  return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}

bool subpath_boxes_overlap(const Outline& outline) {
  std::vector<IntBox> boxes;
  return for_each_subpath(outline, [&](const Outline& subpath) {
    const IntBox box = bounds_of(subpath.points);
    poll_bytes(boxes.size() * sizeof(IntBox));
    if (std::ranges::any_of(boxes, [&](const IntBox& other) { return overlap_strictly(box, other); })) return true;
    boxes.push_back(box);
    return false;
  });
}

// Draws a polygon under a clip that the device cannot take.
int psplyclip(FillPolygon& polygon) {
  const Ref<PLY>& clip = gxs->clip.polygons;
  const Ref<PLY> faces = clip && takes_polygon_route(polygon) ? common_faces(clip, psplymake(polygon)) : nullptr;
  return faces ? psplyemit(polygon.color, *faces) : pspline(polygon);
}

// Draws a polygon by a rule that the device lacks.
int psplyfillrule(FillPolygon& polygon) {
  const Ref<PLY> faces = takes_polygon_route(polygon) ? psplymake(polygon) : nullptr;
  return faces ? psplyemit(polygon.color, *faces) : pspline(polygon);
}

int draw_span(Segment span, const DevColor& color) {
  std::array points{span.from, span.to};
  PolyLine line{.miter_limit = kSpanMiterLimit, .color = color, .outline = {points, kSegmentKinds}};
  return psline(line);
}

// With a placed outline, `own_path` is made of it only when the points are to be rewritten.
template <bool kIsPlaced>
int fill_path(FillPolygon polygon, Path* own_path, IntPath* filled = nullptr, const PlacedOutline* placed = nullptr) {
  const Path* path = own_path ? own_path : &*gxs->path;
  // Points that are not scaled for the output stay as they were, so the caller can take the polygon's own.
  const bool is_unscaled = gxs->x_output_scale == kUnitOutputScale && gxs->y_output_scale == kUnitOutputScale;
  IntPath own_copy;
  IntPath& copy = filled && is_unscaled ? *filled : own_copy;
  if constexpr (kIsPlaced) {
    copy_int_placed(placed->outline, placed->offset, copy);
  } else {
    copy_int_path(*path, copy);
  }
  polygon.outline = copy.outline();
  const FillRoute route = pspemchk(polygon);
  [[maybe_unused]] bool is_edited = false;
  if (route != FillRoute::kDevice || !gxc->has(DCAP_POLY_CURVES)) {
    Path& edited = own_path ? *own_path : gxs->path.edit();
    if constexpr (kIsPlaced) {
      PATH_Clear(edited);
      if (append_outline(edited, placed->outline, placed->offset)) return 1;
    }
    if (reduce_to_polygons(edited)) return 1;
    path = &edited;
    is_edited = true;
    copy_int_path(edited, copy);
  }
  if constexpr (kIsPlaced) {
    // A placed outline has no attachments, and its path is made only when it is edited.
    polygon.outline = {copy.points, copy.kinds, is_edited ? path->attachments : std::span<const PathAttachment>{}};
  } else {
    polygon.outline = {copy.points, copy.kinds, path->attachments};
  }
  if (filled && &copy != filled) *filled = copy;
  return pspoly(polygon, route);
}

}  // namespace

int fill_own_path(FillRule rule, Path& path, IntPath* filled) {
  const auto has_nothing_to_paint = [&] { return gxs->no_paint || PATH_Size(path) == 0; };
  if (has_nothing_to_paint()) return 0;
  FillPolygon polygon{rule};
  if (paint_color(&polygon.color)) return 1;
  // The document's colour procedures may have changed the graphics state.
  if (has_nothing_to_paint()) return 0;
  return fill_path<false>(polygon, &path, filled);
}

int fill_placed_outline(FillRule rule, const PlacedOutline& placed, Path& path, IntPath& filled) {
  if (gxs->no_paint) return 0;
  FillPolygon polygon{rule};
  if (paint_color(&polygon.color)) return 1;
  // The document's colour procedures may have changed the graphics state.
  if (gxs->no_paint) return 0;
  return fill_path<true>(polygon, &path, &filled, &placed);
}

int psfill(FillRule rule, Path* own_path) {
  if (own_path) return fill_own_path(rule, *own_path, nullptr);
  const auto has_nothing_to_paint = [&] { return gxs->no_paint || PATH_Size(*gxs->path) == 0; };
  if (has_nothing_to_paint()) return 0;
  FillPolygon polygon{rule};
  if (paint_color(&polygon.color)) return 1;
  // The document's colour procedures may have changed the graphics state.
  if (has_nothing_to_paint()) return 0;
  const bool is_pattern = CSPACE_GetCSpaceType(*gxs->color_space) == CSPACE_TYPE_PATTERN;
  if (is_pattern ? fill_with_pattern(rule) : fill_path<false>(polygon, nullptr)) return 1;
  clear_path(gxs->path);
  return 0;
}

FillRoute pspemchk(const FillPolygon& polygon) {
  if (clip_is_emulated()) return FillRoute::kClip;
  const bool has_rule = gxc->has(polygon.rule == FillRule::kEvenOdd ? DCAP_EVENODD : DCAP_NONZERO);
  return !has_rule && !psc->glyph_fill && pspy_overlap(polygon) ? FillRoute::kFillRule : FillRoute::kDevice;
}

int pspoly(FillPolygon& polygon) { return pspoly(polygon, pspemchk(polygon)); }

int pspoly(FillPolygon& polygon, FillRoute route) {
  if (route == FillRoute::kClip) return psplyclip(polygon);
  return route == FillRoute::kFillRule ? psplyfillrule(polygon) : psplyout(polygon);
}

bool pspy_overlap(const FillPolygon& polygon) {
  const Outline& outline = polygon.outline;
  const bool is_one_subpath = std::ranges::count(outline.kinds, PATH_MOVETO) == 1;
  return is_one_subpath ? crosses_itself(outline.points) : subpath_boxes_overlap(outline);
}

int pspline(const FillPolygon& polygon) {
  if (polygon.outline.points.empty()) return 0;
  const IntBox rows = intersection(bounds_of(polygon.outline.points), emulated_area());
  if (is_empty(rows)) return 0;
  Segments spans;
  for (int64_t y = rows.y1; y >= rows.y0; --y) {
    spans.clear();
    row_spans(polygon.rule, polygon.outline, static_cast<int32_t>(y), spans);
    if (std::ranges::any_of(spans, [&](Segment span) { return draw_span(span, polygon.color); })) return 1;
  }
  return 0;
}

int psplyout(FillPolygon& polygon) { return send_mark(DEV_POLYGON, &polygon, polygon.outline.points); }
