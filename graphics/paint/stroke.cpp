#include "graphics/paint/stroke.h"

#include "graphics/color/device_color.h"
#include "graphics/paint/dash.h"
#include "graphics/paint/fill.h"
#include "graphics/paint/output.h"
#include "graphics/paint/wide_line.h"
#include "graphics/path/clip.h"
#include "graphics/path/crossings.h"
#include "graphics/path/geometry.h"

namespace {

// In the order of LineCap and LineJoin.
constexpr std::array kCapCapabilities{DCAP_BUTT_CAP, DCAP_ROUND_CAP, DCAP_SQUARE_CAP};
constexpr std::array kJoinCapabilities{DCAP_MITER_JOIN, DCAP_ROUND_JOIN, DCAP_BEVEL_JOIN};

// A device has one width for all directions, so a length is the mean of what it becomes along the two axes.
float device_length(float length) {
  const auto transformed = [](Point axis) { return Vector(pstrans(gxs->ctm, axis, Quantity::kDistance)).length(); };
  return static_cast<float>((transformed({length, 0}) + transformed({0, length})) / 2);
}

Dash device_dash() {
  Dash dash;
  if (gxs->dash.count == 0) return dash;
  dash.count = gxs->dash.count;
  std::transform(gxs->dash.lengths.begin(), gxs->dash.lengths.begin() + dash.count, dash.lengths.begin(),
                 device_length);
  dash.offset = device_length(gxs->dash.offset);
  return looks_solid(dash) ? Dash{} : dash;
}

// Fills in all but the points. This runs the document's colour procedures, which may change the graphics state.
int describe_line(PolyLine& line) {
  if (paint_color(&line.color)) return 1;
  line.width = std::max(1, saturate<int32_t>(device_length(gxs->line_width)));
  line.dash = device_dash();
  line.cap = gxs->line_cap;
  line.join = gxs->line_join;
  line.miter_limit = gxs->miter_limit;
  return 0;
}

// Hands `draw` each subpath of a line as a line of its own.
template <class Draw>
int for_each_subline(const PolyLine& line, Draw draw) {
  PolyLine subline = line;
  return for_each_subpath(line.outline, [&](const Outline& subpath) {
    subline.outline = subpath;
    return draw(subline);
  });
}

// Draws a line dash by dash.
int psldash(const PolyLine& line) { return for_each_dash(line, psline); }

// Draws a line as polygons.
int pslpoly(const PolyLine& line) {
  return for_each_segment_polygon(line, [](FillPolygon& polygon) { return pspoly(polygon); });
}

// Draws one piece of a line that the clip has left.
int pslclipseg(PolyLine line, Segment piece) {
  std::array points{piece.from, piece.to};
  line.outline = {points, kSegmentKinds};
  return pslinout(line);
}

int draw_clipped(const PolyLine& line) {
  const std::function<int(Segment)> draw = [&](Segment piece) { return pslclipseg(line, piece); };
  return for_each_segment(line.outline, [&](IntPoint from, IntPoint to) { return psclipline(draw, 0, {from, to}); });
}

bool has_cap_and_join(const PolyLine& line) {
  return gxc->has(kCapCapabilities[static_cast<size_t>(line.cap)]) &&
         (line.outline.points.size() <= 2 || gxc->has(kJoinCapabilities[static_cast<size_t>(line.join)]));
}

int stroke_current_path(PolyLine& line) {
  IntPath copy = PATH_ReturnIntPath(*gxs->path);
  line.outline = copy.outline();
  if (!gxc->has(DCAP_LINE_CURVES) || clip_is_emulated() || pslemchk(line) != LineRoute::kDevice) {
    PATH_FreeIntPath(copy);
    if (reduce_to_lines(gxs->path.edit())) return 1;
    copy = PATH_ReturnIntPath(*gxs->path);
  }
  line.outline = {copy.points, copy.kinds, gxs->path->attachments};
  return pslemchk(line) == LineRoute::kDevice ? psline(line) : for_each_subline(line, psline);
}

// The twins of the drawing functions, for `strokepath`: they append to a path what those would draw.

// A thin line, and a polygon, as they are.
int pssp_line(Path& path, const PolyLine& line) { return append_outline(path, line.outline); }
int pssp_poly(Path& path, const FillPolygon& polygon) { return append_outline(path, polygon.outline); }

// A wide line as its polygons.
int pssp_lpoly(Path& path, const PolyLine& line) {
  return for_each_segment_polygon(line, [&](const FillPolygon& polygon) { return pssp_poly(path, polygon); });
}

// One dash, or a whole subpath that is solid.
int pssp_ldshseg(Path& path, const PolyLine& line) {
  return line.width > 1 ? pssp_lpoly(path, line) : pssp_line(path, line);
}

// Every dash of a subpath.
int pssp_ldash(Path& path, const PolyLine& line) {
  return for_each_dash(line, [&](const PolyLine& dash) { return pssp_ldshseg(path, dash); });
}

}  // namespace

int psstroke() {
  const auto has_nothing_to_paint = [] { return gxs->no_paint || PATH_Size(*gxs->path) == 0; };
  if (has_nothing_to_paint()) return 0;
  PolyLine line;
  if (describe_line(line)) return 1;
  if (has_nothing_to_paint()) return 0;
  if (stroke_current_path(line)) return 1;
  clear_path(gxs->path);
  return 0;
}

int psstrokepath() {
  if (PATH_Size(*gxs->path) == 0) return 0;
  PolyLine line;
  if (describe_line(line) || reduce_to_lines(gxs->path.edit())) return 1;
  IntPath copy = PATH_ReturnIntPath(*gxs->path);
  line.outline = copy.outline();
  Ref<Path> outline = PATH_New();
  const auto append = line.dash.count ? pssp_ldash : pssp_ldshseg;
  if (for_each_subline(line, [&](const PolyLine& subline) { return append(*outline, subline); })) return 1;
  // A dash that failed ends only its subpath's walk, for the sake of drawing; a path made so is not whole, so the
  // current one stays.
  if (psc->error_code != PSERR_NONE) return 1;
  gxs->path = std::move(outline);
  return 0;
}

LineRoute pslemchk(const PolyLine& line) {
  const bool clips_here = clip_is_emulated();
  if (line.dash.count > 0 && (line.dash.count > gxc->dash_limit || clips_here)) return LineRoute::kDashes;
  if (line.width <= 1) return LineRoute::kDevice;
  const bool device_can = line.width <= gxc->line_width_limit && has_cap_and_join(line) && !clips_here;
  return device_can ? LineRoute::kDevice : LineRoute::kPolygons;
}

int psline(PolyLine& line) {
  const LineRoute route = pslemchk(line);
  if (route == LineRoute::kDashes) return psldash(line);
  if (route == LineRoute::kPolygons) return pslpoly(line);
  return clip_is_emulated() ? draw_clipped(line) : pslinout(line);
}

[[gnu::hot]] int pslinout(PolyLine& line) { return send_mark(DEV_POLYLINE, &line, line.outline.points); }
