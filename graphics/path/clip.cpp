#include "graphics/path/clip.h"

#include <cmath>

#include "graphics/path/geometry.h"
#include "graphics/polygon/polygon_route.h"

namespace {

constexpr int kCorners = 4;

// How far the closing point of a rectangle may miss its start, and how far an edge may lean.
constexpr float kClosingTolerance = 1e-4f;
constexpr float kSlantTolerance = 1e-3f;

std::span<const ClipLevel> levels_of(const Clip& clip) { return std::span(clip.levels).first(clip.level_count); }

Clip empty_clip() {
  Clip clip;
  clip.path = PATH_New();
  clip.outline = std::make_shared<IntPath>();
  return clip;
}

// Makes a rectangle the only level.
void set_rectangle(Clip& clip, const IntBox& box, FillRule rule) {
  Ref<Path> path = PATH_New();
  const auto [x0, y0, x1, y1] = box;
  for (const IntPoint corner : {IntPoint{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) {
    path->points.push_back({path->points.empty() ? PATH_MOVETO : PATH_LINETO, to_point(corner)});
  }
  clip.outline = std::make_shared<IntPath>(PATH_ReturnIntPath(*path));
  clip.levels[0] = {false, rule, box, 0, PATH_Size(*path)};
  clip.level_count = 1;
  clip.path = std::move(path);
}

bool is_one_rectangle(const Clip& clip) { return clip.level_count == 1 && !clip.levels[0].not_rectangle; }

void narrow_rectangle(Clip& clip, const IntBox& box) {
  const IntBox common = intersection(clip.levels[0].box, box);
  set_rectangle(clip, is_empty(common) ? IntBox{} : common, clip.levels[0].rule);
}

int add_level(Clip& clip, const Path& path, FillRule rule) {
  ClipLevel level{false, rule, {}, PATH_Size(*clip.path), PATH_Size(path)};
  level.not_rectangle = !psrectpath(&path, &level.box);
  if (!level.not_rectangle && is_one_rectangle(clip)) {
    narrow_rectangle(clip, level.box);
    return 0;
  }
  if (append_path(clip.path.edit(), path)) return 1;
  clip.outline = std::make_shared<IntPath>(PATH_ReturnIntPath(*clip.path));
  if (level.not_rectangle) level.box = bounds_of(std::span(clip.outline->points).subspan(level.first));
  clip.levels[clip.level_count++] = level;
  return 0;
}

// Brings the current path into the form that the device, or else the interpreter's own clipping, needs.
int prepare_current_path() {
  if (gxc->clip_mode != DEVCLIP_PATH) return reduce_to_polygons(gxs->path.edit());
  return gxc->has(DCAP_CLIP_CURVES) ? 0 : PATH_Flatten(gxs->path.edit());
}

double area_of_box(const ClipLevel& level) {
  return (1.0 * level.box.x1 - level.box.x0) * (1.0 * level.box.y1 - level.box.y0);
}

bool closes(Point start, Point end) {
  return std::abs(end.x - start.x) <= kClosingTolerance && std::abs(end.y - start.y) <= kClosingTolerance;
}

bool is_slanted(Point edge) { return std::abs(edge.x) > kSlantTolerance && std::abs(edge.y) > kSlantTolerance; }

}  // namespace

void reset_clip(GState& state) {
  Clip clip = empty_clip();
  const IntBox& box = gxc->default_clip;
  if (box.x0 != 0 || box.x1 != 0) set_rectangle(clip, box, FillRule::kNonzero);
  state.clip = std::move(clip);
}

int psclpini() {
  reset_clip(*gxs);
  return pssetclip();
}

void psclippath() {
  const Clip& clip = gxs->clip;
  if (clip.level_count < 2) {
    gxs->path = clip.path;
    return;
  }
  // Any one level covers the region, whereas all of them together may wind against each other and cover nothing.
  const ClipLevel& level = *std::ranges::min_element(levels_of(clip), {}, area_of_box);
  const auto points = std::span(clip.path->points).subspan(level.first, level.count);
  Ref<Path> path = PATH_New();
  path->points.assign(points.begin(), points.end());
  gxs->path = std::move(path);
}

int psclip(FillRule rule) {
  if (PATH_Size(*gxs->path) == 0) return 0;
  // The work is done on a copy, so that a failure leaves the clip as it was.
  Clip clip = gxs->clip.is_initial ? empty_clip() : gxs->clip;
  if (clip.level_count == kMaxClipLevels) return fail(PSERR_LIMITCHECK);
  if (prepare_current_path()) return 1;
  if (psc->ply_route && gxc->clip_mode != DEVCLIP_PATH) psclipply(clip, *gxs->path, rule);
  if (add_level(clip, *gxs->path, rule)) return 1;
  clip.is_initial = false;
  gxs->clip = std::move(clip);
  return pssetclip();
}

int pssetclip() {
  if (gxc->clip_mode == DEVCLIP_NONE) return 0;
  // While the interpreter clips, the device must let go of the rectangle that it had from another state.
  ClipRequest request{};
  if (!clip_is_emulated()) {
    const Clip& clip = gxs->clip;
    request = {levels_of(clip), {clip.outline->points, clip.outline->kinds, clip.path->attachments}};
  }
  return send_to_device(DEV_CLIP, &request);
}

DevClipMode pscliptype() {
  if (gxs->clip.level_count == 0) return DEVCLIP_NONE;
  return is_one_rectangle(gxs->clip) ? DEVCLIP_RECT : DEVCLIP_PATH;
}

std::optional<IntBox> clip_bounds() {
  std::optional<IntBox> bounds;
  for (const ClipLevel& level : levels_of(gxs->clip)) bounds = intersection(bounds.value_or(level.box), level.box);
  return bounds;
}

int psrectpath(const Path* path, IntBox* box) {
  std::span<const PathPoint> points = path->points;
  if (points.size() > kCorners && points.back().kind == PATH_MOVETO) points = points.first(points.size() - 1);
  const bool is_closed = points.size() == kCorners + 1 && closes(points.front().position, points.back().position);
  if (points.size() != kCorners && !is_closed) return 0;
  // The control points of a curve may lie on the corners of a rectangle too.
  if (std::ranges::any_of(points.subspan(1), [](const PathPoint& point) { return point.kind != PATH_LINETO; }))
    return 0;
  std::array<IntPoint, kCorners> corners;
  for (int i = 0; i < kCorners; ++i) {
    if (is_slanted(points[(i + 1) % kCorners].position - points[i].position)) return 0;
    corners[i] = truncated(points[i].position);
  }
  *box = bounds_of(corners);
  return 1;
}
