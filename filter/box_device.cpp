#include "filter/box_device.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "filter/device_fonts.h"
#include "filter/device_state.h"
#include "filter/vector_fonts.h"
#include "filter/writer_device.h"
#include "filter/writer_range.h"
#include "graphics/path/geometry.h"

namespace {

constexpr IntBox kNoMarks = {INT16_MAX, INT16_MAX, -INT16_MAX, -INT16_MAX};
constexpr double kQuarterTurn = 1.570796327;

int open_device(DevCaps& caps) {
  caps.default_clip = box_in_device_units(device_state.comment_box);
  caps.page_size = comment_page_size();
  device_state.counted_pages = 0;
  device_state.marked_box = kNoMarks;
  return VFntInit();
}

void count_page() { device_state.counted_pages = saturate<int32_t>(int64_t{device_state.counted_pages} + 1); }

void close_device() {
  device_state.counted_pages = std::max(device_state.counted_pages, 1);
  VFntEnd();
}

// The initial clip is only a guess at the extent, and the output pass will have another.
void note_clip(const ClipRequest& clip) {
  std::optional<IntBox>& bounds = device_state.document_clip;
  bounds.reset();
  for (const ClipLevel& level : clip.levels) {
    const IntBox box = bounds_of(clip.outline.points.subspan(level.first, level.count));
    bounds = intersection(bounds.value_or(box), box);
  }
  if (bounds == gxc->default_clip) bounds.reset();
}

void mark_points(std::span<const IntPoint> points) {
  for (const IntPoint point : points) psdvbbox_extend(point.x, point.y);
}

// The pictures draw every miter up to this ratio of its length to the line's width, whatever the document set.
constexpr double kPictureMiterLimit = TOBZ_MITER_LIMIT;

// The vector of length 1 from one point towards another.
Vector direction(IntPoint from, IntPoint to) {
  const Vector step = Vector(to) - Vector(from);
  return step / step.length();
}

// Whether the marked box already holds every point within a distance of a point in each axis, which then lie in the
// writer's range too and would change nothing.
bool is_marked_around(IntPoint point, int64_t distance) {
  const IntBox& box = device_state.marked_box;
  return box.x0 <= point.x - distance && point.x + distance <= box.x1 && box.y0 <= point.y - distance &&
         point.y + distance <= box.y1;
}

// Marks a point of ink, rounded outwards.
void mark_ink(Vector ink) {
  psdvbbox_extend(saturate<int32_t>(std::floor(ink.x)), saturate<int32_t>(std::floor(ink.y)));
  psdvbbox_extend(saturate<int32_t>(std::ceil(ink.x)), saturate<int32_t>(std::ceil(ink.y)));
}

// The ink of a stroke reaches half its width around every point, which holds the round and butt caps and the round
// and bevel joins. Square caps and miter joins reach further: each is marked where the line has a direction there.
class StrokeMarks {
 public:
  explicit StrokeMarks(const PolyLine& line)
      : line_(line),
        half_(std::max(line.width, 1) / 2.0),
        reach_(static_cast<int64_t>(std::ceil(half_))),
        longest_miter_(static_cast<int64_t>(half_ * kPictureMiterLimit) + 1) {}

  void mark_subpath(std::span<const IntPoint> points, std::span<const PathKind> kinds) {
    // The points are whole, so half the width rounded up reaches as far as the ink rounded outwards.
    for (const IntPoint point : points) {
      psdvbbox_extend(saturate<int32_t>(point.x - reach_), saturate<int32_t>(point.y - reach_));
      psdvbbox_extend(saturate<int32_t>(point.x + reach_), saturate<int32_t>(point.y + reach_));
    }
    if (line_.cap != LineCap::kSquare && line_.join != LineJoin::kMiter) return;
    walk_vertices(points, kinds);
  }

 private:
  // Goes through the points without their repeats, and meets each corner with the points before and after it. A
  // curve's control points give its direction at its ends, and are no corners.
  void walk_vertices(std::span<const IntPoint> points, std::span<const PathKind> kinds) {
    const IntPoint first = points.front();
    std::optional<IntPoint> second, before;
    IntPoint at = first;
    bool at_corner = false;  // the start is a corner only of a closed subpath
    int curve_step = 0;
    for (size_t i = 1; i < points.size(); ++i) {
      const bool corner = kinds[i] != PATH_CURVETO || ++curve_step % 3 == 0;
      if (points[i] == at) {
        at_corner = at_corner || corner;
        continue;
      }
      if (!second) second = points[i];
      if (before && at_corner) mark_join(*before, at, points[i]);
      before = at;
      at = points[i];
      at_corner = corner;
    }
    if (!second) return;
    if (at == first && points.size() > 2) {
      mark_join(*before, first, *second);
    } else {
      mark_cap(first, *second);
      mark_cap(at, *before);
    }
  }

  // A square cap at an end, whose line runs towards `inwards`.
  void mark_cap(IntPoint end, IntPoint inwards) {
    if (line_.cap != LineCap::kSquare) return;
    const Vector along = direction(end, inwards);
    const Vector back = Vector(end) - along * half_, side = along.turned_left() * half_;
    mark_ink(back + side);
    mark_ink(back - side);
  }

  // The tip of a miter at a corner, unless the limit makes it a bevel.
  void mark_join(IntPoint before, IntPoint corner, IntPoint after) {
    // Most corners of a long line lie inside what it has marked, where no miter reaches out.
    if (line_.join != LineJoin::kMiter || is_marked_around(corner, longest_miter_)) return;
    const Vector back = direction(corner, before), ahead = direction(corner, after);
    // The sine of half the angle between the lines.
    const double half_sine = std::sqrt(std::max(0.0, (1 - back.dot(ahead)) / 2));
    if (half_sine * kPictureMiterLimit < 1) return;
    const Vector bisector = back + ahead;
    const double bisector_length = bisector.length();
    if (bisector_length < 1e-9) return;  // straight on, where the edges meet within half the width
    mark_ink(Vector(corner) - bisector * (half_ / half_sine / bisector_length));
  }

  const PolyLine& line_;
  const double half_;
  const int64_t reach_;          // half the width, rounded up
  const int64_t longest_miter_;  // from the corner, in each axis
};

void mark_stroke(const PolyLine& line) {
  const Outline& outline = line.outline;
  StrokeMarks marks(line);
  for (size_t first = 0, end; first < outline.points.size(); first = end) {
    end = subpath_end(outline.kinds, first);
    marks.mark_subpath(outline.points.subspan(first, end - first), outline.kinds.subspan(first, end - first));
  }
}

// Spacing or a stretched font can take characters beyond the estimate below, and the picture would cut them off.
void mark_characters(const TextRequest& request, IntPoint origin) {
  constexpr float kAscent = 950, kDescent = -300;
  const PSMatrix& m = device_state.font.matrix;
  const PSMatrix to_device{m.a, m.b, m.c, m.d, static_cast<float>(origin.x), static_cast<float>(origin.y)};
  Point position;
  for (const uint8_t character : request.bytes) {
    poll_work();
    const float width = glyph_width(device_glyph(character, request.glyph_name));
    for (const Point corner : {Point{0, kDescent}, Point{0, kAscent}, Point{width, kDescent}, Point{width, kAscent}}) {
      const Point mark = pstrans(to_device, position + corner);
      psdvbbox_extend(saturate<int32_t>(mark.x), saturate<int32_t>(mark.y));
    }
    position = position + Point{width, 0} + spacing_after(request, character);
  }
}

// An estimate: an em for each character along the baseline, and an em above and below its start.
void mark_text(const TextRequest& request) {
  const DeviceFont& font = device_state.font;
  const IntPoint origin = text_origin(request);
  const auto mark_towards = [&](double angle, float distance) {
    psdvbbox_extend(saturate<int32_t>(static_cast<float>(origin.x + distance * std::cos(angle))),
                    saturate<int32_t>(static_cast<float>(origin.y + distance * std::sin(angle))));
  };
  psdvbbox_extend(origin.x, origin.y);
  mark_towards(font.angle, static_cast<float>(request.bytes.size()) * font.char_height);
  mark_towards(font.angle + kQuarterTurn, font.char_height);
  mark_towards(font.angle - kQuarterTurn, font.char_height);
  mark_characters(request, origin);
}

int serve_font(FontRequest& request) {
  if (request.kind != FontAction::kSelect) return find_device_font(request);
  select_device_font(request);
  return 0;
}

int serve(int code, void* argument) {
  switch (code) {
    case DEV_OPEN: return open_device(**static_cast<DevCaps**>(argument));
    case DEV_PAGE:
      if (static_cast<const PageRequest*>(argument)->show) count_page();
      return 0;
    case DEV_CLOSE: close_device(); return 0;
    case DEV_CLIP: note_clip(*static_cast<const ClipRequest*>(argument)); return 0;
    case DEV_POLYLINE: mark_stroke(*static_cast<const PolyLine*>(argument)); return 0;
    case DEV_POLYGON: mark_points(static_cast<const FillPolygon*>(argument)->outline.points); return 0;
    case DEV_FONT: return serve_font(*static_cast<FontRequest*>(argument));
    case DEV_TEXT: mark_text(*static_cast<const TextRequest*>(argument)); return 0;
    case DEV_IMAGEBEGIN: mark_points(static_cast<const ImageRequest*>(argument)->corners); return 0;
    default: return 0;
  }
}

}  // namespace

int psdvbbox(int code, void* argument) {
  if (code == DEV_GLYPH) return psdvtobz(code, argument);
  return serve_device_call([&] { return serve(code, argument); });
}

void psdvbbox_extend(int32_t x, int32_t y) {
  // A point beyond the writer's range counts only as far as the document lets it show, and at most to the edge of the
  // range, where the output pass cuts the geometry off.
  if (const std::optional<IntBox>& clip = device_state.document_clip; clip && !is_in_writer_range(IntPoint{x, y})) {
    if (is_empty(*clip)) return;
    x = std::clamp(x, clip->x0, clip->x1);
    y = std::clamp(y, clip->y0, clip->y1);
  }
  extend(device_state.marked_box, {saturate<int16_t>(x), saturate<int16_t>(y)});
}
