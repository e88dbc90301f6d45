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

// Takes the colour of a fill and says in `paints` whether there is anything to paint. Nothing is painted under the
// no-paint flag or when `is_empty`, and both are asked again once the colour is taken, since the document's colour
// procedures may have changed the graphics state.
template <typename IsEmpty>
int take_fill_color(FillPolygon& polygon, bool& paints, IsEmpty is_empty, bool* is_plain = nullptr) {
  const auto has_nothing_to_paint = [&] { return gxs->no_paint || is_empty(); };
  paints = false;
  if (has_nothing_to_paint()) return 0;
  if (paint_color(&polygon.color, is_plain)) return 1;
  paints = !has_nothing_to_paint();
  return 0;
}

// The device takes a polygon's points as the path made them only by its own route, and only when it draws curves.
bool needs_flattening(FillRoute route) { return route != FillRoute::kDevice || !gxc->has(DCAP_POLY_CURVES); }

[[gnu::hot]] int send_points(FillPolygon& polygon, FillRoute route, const Outline& outline) {
  polygon.outline = outline;
  return route == FillRoute::kDevice ? psplyout(polygon) : pspoly(polygon, route);
}

// Sends a copy of the outline's points, out of line, so that the common route without one needs no room for it.
[[gnu::noinline]] int send_copy(FillPolygon& polygon, FillRoute route, const Outline& outline) {
  std::vector<IntPoint> rescaled(outline.points.begin(), outline.points.end());
  return send_points(polygon, route, {rescaled, outline.kinds, outline.attachments});
}

// Numbers fills whose points a line may follow with. They are never used again, so none stands for another fill.
uint64_t next_fill_number() {
  static uint64_t last = 0;
  return ++last;
}

// Sends the polygon of an outline that was made for it. The device's rescale rewrites the points that it is sent, so
// when it would change them the device is sent a copy, and the points stay as they were made for whatever the caller
// draws of them next.
[[gnu::hot]] int send_fill(FillPolygon& polygon, FillRoute route, const Outline& outline) {
  if (!has_unit_output_scale()) {
    return send_copy(polygon, route, outline);
  }
  return send_points(polygon, route, outline);
}

// Flattens and closes `path` in place for a route that needs it, and sends the points made of it again.
int send_flattened(FillPolygon& polygon, FillRoute route, Path& path, IntPath& points) {
  if (reduce_to_polygons(path)) return 1;
  copy_int_path(path, points);
  return send_fill(polygon, route, {points.points, points.kinds, path.attachments});
}

// Fills a path, making its points in `points`. `editable` gives the path to flatten if the route needs it: the path
// itself when it is the caller's own, or the current path made the graphics state's own.
template <typename Editable>
int fill_path(FillPolygon& polygon, IntPath& points, const Path& path, Editable editable) {
  copy_int_path(path, points);
  polygon.outline = points.outline();
  const FillRoute route = pspemchk(polygon);
  if (needs_flattening(route)) return send_flattened(polygon, route, editable(), points);
  return send_fill(polygon, route, {points.points, points.kinds, path.attachments});
}

// Fills a placed outline from its integer points alone, making its path in `path` only when the route needs it
// flattened. The outline has no attachments. The points that it sends are made in `points`, and `made` says which they
// are. Given a `number`, a fill that sends the device those points as they are gets a number of its own there.
[[gnu::hot]] int fill_placed(FillPolygon& polygon, const PlacedOutline& placed, Path& path, IntPath& points,
                             Outline& made, uint64_t* number) {
  made = place_int_points(placed.outline, placed.offset, points.points);
  polygon.outline = made;
  const FillRoute route = pspemchk(polygon);
  if (!needs_flattening(route)) {
    polygon.kinds_number = placed.kinds_number;
    if (number && route == FillRoute::kDevice && has_unit_output_scale()) polygon.number = *number = next_fill_number();
    return send_fill(polygon, route, made);
  }
  made = {};
  PATH_Clear(path);
  if (append_outline(path, placed.outline, placed.offset) || send_flattened(polygon, route, path, points)) return 1;
  made = points.outline();
  return 0;
}

}  // namespace

int fill_own_path(FillRule rule, Path& path, IntPath& points) {
  FillPolygon polygon{rule};
  bool paints;
  if (take_fill_color(polygon, paints, [&] { return PATH_Size(path) == 0; })) return 1;
  return paints && fill_path(polygon, points, path, [&]() -> Path& { return path; });
}

[[gnu::hot]] int fill_placed_outline(FillRule rule, const PlacedOutline& placed, Path& path, IntPath& points,
                                     FillForLine* line) {
  FillPolygon polygon{rule};
  bool paints, is_plain = false;
  if (take_fill_color(
          polygon, paints, [] { return false; }, &is_plain))
    return 1;
  // Only with a plain colour does nothing of the document's run before the line, which could draw other areas.
  const bool tells_line = line && paints && is_plain;
  if (tells_line) line->plain_color = polygon.color;
  Outline made;
  if (!paints) return 0;
  const int failed = fill_placed(polygon, placed, path, points, made, tells_line ? &line->number : nullptr);
  if (line) line->points = made;
  return failed;
}

int psfill(FillRule rule, Path* own_path) {
  IntPath points;
  if (own_path) return fill_own_path(rule, *own_path, points);
  FillPolygon polygon{rule};
  bool paints;
  if (take_fill_color(polygon, paints, [] { return PATH_Size(*gxs->path) == 0; })) return 1;
  if (!paints) return 0;
  const auto current_path_made_own = []() -> Path& { return gxs->path.edit(); };
  const bool is_pattern = CSPACE_GetCSpaceType(*gxs->color_space) == CSPACE_TYPE_PATTERN;
  if (is_pattern ? fill_with_pattern(rule) : fill_path(polygon, points, *gxs->path, current_path_made_own)) return 1;
  clear_path(gxs->path);
  return 0;
}

[[gnu::hot]] FillRoute pspemchk(const FillPolygon& polygon) {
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

[[gnu::hot]] int psplyout(FillPolygon& polygon) { return send_mark(DEV_POLYGON, &polygon, polygon.outline.points); }
