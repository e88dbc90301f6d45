#include "filter/device_paths.h"

#include <algorithm>
#include <vector>

#include "base/poll.h"
#include "filter/device_state.h"

namespace {

constexpr int16_t kCurveDegree = 3;

// A run's count has 16 bits. This many points are also a start point and whole curves.
constexpr size_t kMaxRunPoints = INT16_MAX;
static_assert((kMaxRunPoints - 1) % kCurveDegree == 0);

void send_run(std::span<const IntPoint> points, bool curved) {
  std::vector<TobzPoint>& run = device_state.run;
  if (run.size() < points.size()) run.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    run[i].x.integer = static_cast<int16_t>(points[i].x);
    run[i].y.integer = static_cast<int16_t>(points[i].y);
  }
  const auto count = static_cast<int16_t>(points.size());
  if (curved) {
    to_writer<cgiPolyBezier>(&count, run.data(), &kCurveDegree);
  } else {
    to_writer<cgiPolyline>(count, run.data());
  }
  poll_work(count / 8);
}

// Each run starts on the last point before it, so the writer can join them.
void send_runs(const Outline& outline, PathUse use) {
  const size_t size = outline.points.size();
  for (size_t next = 0; next < size;) {
    const PathKind kind = outline.kinds[next];
    if (kind == PATH_MOVETO || next == 0) {
      if (use == PathUse::kArea) to_writer<cgiNewRegion>();
      ++next;
      continue;
    }
    const size_t first = next - 1;
    const size_t limit = std::min(size, first + kMaxRunPoints);
    while (next < limit && outline.kinds[next] == kind) ++next;
    send_run(outline.points.subspan(first, next - first), kind == PATH_CURVETO);
  }
}

void send_fill_rule(FillRule rule) {
  to_writer<cgiFillRule>(rule == FillRule::kEvenOdd ? TOBZ_FILL_EVEN_ODD : TOBZ_FILL_NONZERO);
}

void switch_region(int16_t region, int16_t state) { to_writer<cgiClipRegionIndicator>(&region, &state); }

// The box was truncated, so it is widened by a unit to lose nothing at its edges.
void send_clip_rectangle(const IntBox& box) {
  const TobzPoint low = writer_point(int64_t{box.x0} - 1, int64_t{box.y0} - 1);
  const TobzPoint rectangle[] = {low, is_empty(box) ? low : writer_point(int64_t{box.x1} + 1, int64_t{box.y1} + 1)};
  to_writer<cgiClipRectangle>(rectangle);
  to_writer<cgiClipIndicator>(1);
}

Outline outline_of(const ClipLevel& level, const ClipRequest& clip) {
  return clip.outline.part(level.first, level.count);
}

void send_clip_region(int16_t region, const ClipLevel& level, const ClipRequest& clip) {
  to_writer<cgiBeginClipRegion>(&region);
  send_fill_rule(level.rule);
  psdv_pathout(outline_of(level, clip), PathUse::kArea);
  to_writer<cgiEndClipRegion>();
  switch_region(region, TOBZ_REGION_ON);
}

// With more levels than regions, the clip rectangle stands in for the surplus: exactly for rectangles, which therefore
// make way first, and by their bounds for the innermost of the others.
void send_clip_regions(const ClipRequest& clip) {
  int surplus = static_cast<int>(clip.levels.size()) - TOBZ_CLIP_REGIONS;
  std::optional<IntBox> rest;
  int16_t region = 0;
  for (const ClipLevel& level : clip.levels) {
    if (region == TOBZ_CLIP_REGIONS || (surplus > 0 && !level.not_rectangle)) {
      const IntBox box = bounds_of(outline_of(level, clip).points);
      rest = intersection(rest.value_or(box), box);
      --surplus;
    } else {
      send_clip_region(++region, level, clip);
    }
  }
  if (rest) send_clip_rectangle(*rest);
}

}  // namespace

TobzColor psdv_color(const DevColor& color) {
  TobzColor result{};
  result.kind = TOBZ_COLOR_KIND;
  result.tint = TOBZ_COLOR_TINT;
  for (size_t i = 0; i < color.size(); ++i) result.components[i].value = static_cast<uint8_t>(color[i]);
  return result;
}

void psdv_pathout(const Outline& outline, PathUse use) {
  if (is_in_writer_range(outline.points)) {
    send_runs(outline, use);
  } else {
    send_runs(confine_to_writer_range(outline, use).outline(), use);
  }
}

void send_polyline(const PolyLine& line) {
  to_writer<cgiLineWidth>(by_address(saturate<int16_t>(line.width)));
  to_writer<cgiLineColour>(by_address(psdv_color(line.color)));
  to_writer<cgiLineCap>(static_cast<int16_t>(line.cap));
  to_writer<cgiLineJoin>(static_cast<int16_t>(line.join));
  psdv_pathout(line.outline, PathUse::kStroke);
}

void send_polygon(const FillPolygon& polygon) {
  if (!device_state.image_fill) to_writer<cgiFillColour>(by_address(psdv_color(polygon.color)));
  to_writer<cgiBeginFigure>();
  send_fill_rule(polygon.rule);
  psdv_pathout(polygon.outline, PathUse::kArea);
  to_writer<cgiEndFigure>();
}

void send_clip(const ClipRequest& clip) {
  for (int16_t region = 1; region <= TOBZ_CLIP_REGIONS; ++region) switch_region(region, TOBZ_REGION_OFF);
  to_writer<cgiClipIndicator>(0);
  if (clip.levels.size() == 1 && !clip.levels[0].not_rectangle) {
    send_clip_rectangle(clip.levels[0].box);
  } else if (!clip.levels.empty()) {
    to_writer<cgiClipIndicator>(0);
    send_clip_regions(clip);
  }
}
