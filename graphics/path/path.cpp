#include "graphics/path/path.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/trap.h"
#include "graphics/gstate.h"
#include "graphics/path/geometry.h"
#include "runtime/numeric.h"
#include "runtime/processor.h"

namespace {

// Room for a circle or a rectangle, which most paths are, in one allocation.
constexpr size_t kFirstCapacity = 16;

constexpr float kWeedTolerance = 1e-6f;

void poll_pass(const Path& path) { poll_bytes(path.points.size() * sizeof(PathPoint)); }

#if defined(__x86_64__)
// The single-precision steps of place_int_points for the four points at `from`, put at `to`, on a processor that can.
__attribute__((target("avx2"))) inline void place_four(const IntPoint* from, IntPoint* to, __m256 shift) {
  const __m256 sum =
      _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from))), shift);
  const __m256 beyond = _mm256_cmp_ps(sum, _mm256_set1_ps(kInt32FloatBound), _CMP_GE_OQ);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                      _mm256_xor_si256(_mm256_cvttps_epi32(sum), _mm256_castps_si256(beyond)));
}

// Four points at a time, and eight while there are so many, so that the loop's own steps are spread over more points.
__attribute__((target("avx2"), hot)) void place_by_fours(const IntPoint*& from, const IntPoint* end, IntPoint*& to,
                                                         Point offset) {
  const __m256 shift = _mm256_setr_ps(offset.x, offset.y, offset.x, offset.y, offset.x, offset.y, offset.x, offset.y);
  const IntPoint* const source = from;
  IntPoint* const target = to;
  const size_t count = static_cast<size_t>(end - source);
  size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    place_four(source + at, target + at, shift);
    place_four(source + at + 4, target + at + 4, shift);
  }
  if (at + 4 <= count) {
    place_four(source + at, target + at, shift);
    at += 4;
  }
  from = source + at;
  to = target + at;
}
#endif

// Puts a point in front of an index. It joins the attachment of the point before it.
void PATH_InsertSlot(Path& path, int index, PathPoint point) {
  path.points.insert(path.points.begin() + index, point);
  PATH_AdjustAttached(path, index - 1, 1);
}

// Takes a point out.
void PATH_RemovePoint(Path& path, int index) {
  path.points.erase(path.points.begin() + index);
  PATH_AdjustAttached(path, index, -1);
}

bool ends_with_moveto(const Path& path) { return !path.points.empty() && path.points.back().kind == PATH_MOVETO; }

bool allows(const Path& path, Point position) {
  if (!path.box) return true;
  const auto& [low, high] = *path.box;
  return position.x >= low.x && position.x <= high.x && position.y >= low.y && position.y <= high.y;
}

// A path holds no NaN, which would differ from itself and so leave a subpath open however often it is closed.
Point without_nan(Point point) { return {std::isnan(point.x) ? 0 : point.x, std::isnan(point.y) ? 0 : point.y}; }

void include(Box& box, Point point) {
  box.low = {std::min(box.low.x, point.x), std::min(box.low.y, point.y)};
  box.high = {std::max(box.high.x, point.x), std::max(box.high.y, point.y)};
}

// A final moveto draws nothing, so it counts only when it is alone.
Box extent_of(const Path& path) {
  poll_pass(path);
  Box box{path.points[0].position, path.points[0].position};
  const int count = PATH_Size(path) - ends_with_moveto(path);
  for (int i = 1; i < count; ++i) include(box, path.points[i].position);
  return box;
}

// The points have moved on by `offset`. Attachments beyond the limit are dropped.
void copy_attachments(Path& path, const Path& source, int offset) {
  path.attachments.reserve(path.attachments.size() + source.attachments.size());
  for (int index = 0; const PathAttachment* original = PATH_GetAttached(source, index); ++index) {
    if (PATH_NAttached(path) == kMaxAttachments) return;
    PathAttachment attachment = *original;
    void* copy = nullptr;
    if (attachment.clone_data(attachment.data, &copy)) ERR_Trap("Path", ERR_NOMEMORY);
    attachment.data = copy;
    attachment.first += offset;
    path.attachments.push_back(attachment);
  }
}

bool starts_subpath(const PathPoint& point) { return point.kind == PATH_MOVETO; }

void append_int_points(std::span<const PathPoint> points, IntPath& copy) {
  poll_bytes(points.size() * sizeof(PathPoint));
  copy.points.reserve(copy.points.size() + points.size());
  copy.kinds.reserve(copy.kinds.size() + points.size());
  for (const PathPoint& point : points) {
    copy.points.push_back(truncated(point.position));
    copy.kinds.push_back(point.kind);
  }
}

bool repeats(const PathPoint& before, const PathPoint& point, float tolerance) {
  const Point step = point.position - before.position;
  return before.kind == PATH_LINETO && point.kind == PATH_LINETO && std::abs(step.x) < tolerance &&
         std::abs(step.y) < tolerance;
}

}  // namespace

Ref<Path> PATH_New() { return OBJ_New<Path>(PATH_Delete); }

void PATH_Delete(ObjHeader* object) {
  PATH_Clear(*body_of<Path>(object));
  OBJ_Destroy<Path>(object);
}

Ref<Path> PATH_Clone(const Path& path) {
  if (!path.points.empty()) poll_pass(path);
  Ref<Path> copy = PATH_New();
  copy->points = path.points;
  copy->box = path.box;
  copy_attachments(*copy, path, 0);
  return copy;
}

void PATH_Clear(Path& path) {
  for (const PathAttachment& attachment : path.attachments) attachment.free_data(attachment.data);
  path.attachments.clear();
  path.points.clear();
  path.box.reset();
}

int PATH_AddPoint(Path& path, PathKind kind, Point point, Space space, bool relative) {
  if (path.points.empty()) {
    if (kind != PATH_MOVETO || relative) return fail(PSERR_NOCURRENTPOINT);
    path.points.reserve(kFirstCapacity);
  }
  if (space == Space::kUser) point = pstrans(gxs->ctm, point, relative ? Quantity::kDistance : Quantity::kPosition);
  if (relative) point = point + path.points.back().position;
  point = without_nan(point);
  if (!allows(path, point)) return fail(PSERR_RANGECHECK);
  if (kind == PATH_MOVETO && ends_with_moveto(path)) PATH_RemovePoint(path, PATH_Size(path) - 1);
  if (PATH_Size(path) >= kMaxPathPoints) return fail(PSERR_LIMITCHECK);
  path.points.push_back({kind, point});
  return 0;
}

int append_curve(Path& path, const std::array<Point, 3>& points) {
  const size_t size_before = path.points.size();
  path.points.reserve(std::bit_ceil(size_before + points.size()));
  for (const Point point : points) {
    if (PATH_AddPoint(path, PATH_CURVETO, point, Space::kUser)) {
      path.points.resize(size_before);
      return 1;
    }
  }
  return 0;
}

int append_outline(Path& path, const Outline& outline, Point offset) {
  // Without a box or attachments to keep, each point needs only the checks that it can fail; glyphs come this way.
  if (path.box || !path.attachments.empty()) {
    for (size_t i = 0; i < outline.points.size(); ++i) {
      if (PATH_AddPoint(path, outline.kinds[i], offset + to_point(outline.points[i]), Space::kDevice)) return 1;
    }
    return 0;
  }
  const size_t size = outline.points.size();
  const size_t wanted = path.points.size() + size;
  if (wanted > path.points.capacity())
    path.points.reserve(std::max({wanted, 2 * path.points.capacity(), kFirstCapacity}));
  for (size_t i = 0; i < size;) {
    const PathKind kind = outline.kinds[i];
    if (path.points.empty()) {
      if (kind != PATH_MOVETO) return fail(PSERR_NOCURRENTPOINT);
    } else if (kind == PATH_MOVETO && path.points.back().kind == PATH_MOVETO) {
      path.points.pop_back();
    }
    if (PATH_Size(path) >= kMaxPathPoints) return fail(PSERR_LIMITCHECK);
    path.points.push_back({kind, without_nan(offset + to_point(outline.points[i]))});
    // The points after it that replace no moveto and stay within the limit need no checks.
    const size_t first = ++i;
    const size_t limit = std::min(size, first + (kMaxPathPoints - path.points.size()));
    while (i < limit && !(outline.kinds[i] == PATH_MOVETO && outline.kinds[i - 1] == PATH_MOVETO)) ++i;
    const size_t start = path.points.size();
    path.points.resize(start + (i - first));
    PathPoint* out = path.points.data() + start;
    for (size_t j = first; j < i; ++j) *out++ = {outline.kinds[j], without_nan(offset + to_point(outline.points[j]))};
  }
  return 0;
}

bool places_point_for_point(const Outline& outline) {
  static_assert(sizeof(PathKind) == 1 && PATH_MOVETO == 0);
  const std::span<const PathKind> kinds = outline.kinds;
  if (kinds.empty() || kinds.front() != PATH_MOVETO || kinds.size() > static_cast<size_t>(kMaxPathPoints)) return false;
  // Two movetos in a row make a zero byte of `kind | next kind`; eight pairs are tested at once.
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  size_t i = 0;
  for (; i + 9 <= kinds.size(); i += 8) {
    uint64_t kind, next;
    std::memcpy(&kind, &kinds[i], sizeof kind);
    std::memcpy(&next, &kinds[i + 1], sizeof next);
    const uint64_t either = kind | next;
    if ((either - kOnes) & ~either & kHighs) return false;
  }
  for (++i; i < kinds.size(); ++i) {
    if (kinds[i] == PATH_MOVETO && kinds[i - 1] == PATH_MOVETO) return false;
  }
  return true;
}

int append_path(Path& path, const Path& other) {
  const int offset = PATH_Size(path);
  if (PATH_Size(other) > kMaxPathPoints - offset) return fail(PSERR_LIMITCHECK);
  poll_pass(other);
  path.points.insert(path.points.end(), other.points.begin(), other.points.end());
  copy_attachments(path, other, offset);
  return 0;
}

int PATH_GetPoint(const Path& path, int index, Point* point, Space space) {
  if (space == Space::kUser) return psitrans(gxs->ctm, path.points[index].position, point);
  *point = path.points[index].position;
  return 0;
}

int PATH_MoveCurPoint(Path& path, Point position) {
  if (!ends_with_moveto(path)) return PATH_AddPoint(path, PATH_MOVETO, position, Space::kDevice);
  path.points.back().position = without_nan(position);
  return 0;
}

bool PATH_Attach(Path& path, const PathAttachment& attachment) {
  const auto is_point = [&](int64_t index) { return index >= 0 && index < PATH_Size(path); };
  if (!is_point(attachment.first) || !is_point(int64_t{attachment.first} + attachment.count - 1)) return false;
  if (PATH_NAttached(path) == kMaxAttachments) return false;
  path.attachments.push_back(attachment);
  return true;
}

const PathAttachment* PATH_GetAttached(const Path& path, int index) {
  return index >= 0 && index < PATH_NAttached(path) ? &path.attachments[index] : nullptr;
}

void PATH_AdjustAttached(Path& path, int index, int added) {
  for (PathAttachment& attachment : path.attachments) {
    if (attachment.first > index) {
      attachment.first = std::max(index, attachment.first + added);
    } else if (index < attachment.first + attachment.count) {
      attachment.count = std::max(0, attachment.count + added);
    }
  }
}

Box transform_box(const PSMatrix& m, const Box& box) {
  Box extent{pstrans(m, box.low), pstrans(m, box.low)};
  for (const Point corner : {Point{box.high.x, box.low.y}, box.high, Point{box.low.x, box.high.y}}) {
    include(extent, pstrans(m, corner));
  }
  return extent;
}

void PATH_SetBBox(Path& path, const Box& box) {
  const Box extent = transform_box(gxs->ctm, box);
  if (!path.box) path.box = extent;
  include(*path.box, extent.low);
  include(*path.box, extent.high);
}

int PATH_GetBBox(const Path& path, Box* box, Space space) {
  if (path.points.empty()) return fail(PSERR_NOCURRENTPOINT);
  *box = path.box ? *path.box : extent_of(path);
  if (space == Space::kDevice) return 0;
  PSMatrix inverse;
  if (psinvmtx(gxs->ctm, &inverse)) return 1;
  *box = transform_box(inverse, *box);
  return 0;
}

void PATH_Close(Path& path) {
  const auto start = std::find_if(path.points.rbegin(), path.points.rend(), starts_subpath);
  if (start == path.points.rend()) return;
  poll_bytes((start - path.points.rbegin()) * sizeof(PathPoint));
  if (start->position == path.points.back().position) return;
  PATH_InsertSlot(path, PATH_Size(path), {PATH_LINETO, start->position});
}

void PATH_CloseSubpaths(Path& path) {
  Path closed{{}, path.attachments, path.box};
  closed.points.reserve(path.points.size() + 1);
  for (const PathPoint& point : path.points) {
    if (starts_subpath(point)) PATH_Close(closed);
    closed.points.push_back(point);
  }
  PATH_Close(closed);
  path = std::move(closed);
}

void PATH_Reverse(Path& path) {
  poll_pass(path);
  for (auto first = path.points.begin(); first != path.points.end();) {
    const auto end = std::find_if(first + 1, path.points.end(), starts_subpath);
    std::reverse(first, end);
    // A point has the kind of the segment that ends in it, and each segment now ends in its other point.
    for (auto point = end - 1; point != first; --point) point->kind = point[-1].kind;
    first->kind = PATH_MOVETO;
    first = end;
  }
}

void PATH_WeedPoints(Path& path, float tolerance) {
  poll_pass(path);
  int kept = 0;
  for (const PathPoint& point : path.points) {
    if (kept > 0 && repeats(path.points[kept - 1], point, tolerance)) {
      PATH_AdjustAttached(path, kept, -1);
    } else {
      path.points[kept++] = point;
    }
  }
  path.points.resize(kept);
}

int reduce_to_lines(Path& path) {
  if (PATH_Flatten(path)) return 1;
  PATH_WeedPoints(path, kWeedTolerance);
  return 0;
}

int reduce_to_polygons(Path& path) {
  if (reduce_to_lines(path)) return 1;
  PATH_CloseSubpaths(path);
  return 0;
}

IntPath PATH_ReturnIntPath(const Path& path, int first, int count) {
  first = std::max(0, std::min(first, PATH_Size(path) - 1));
  const int available = PATH_Size(path) - first;
  if (count < 1 || count > available) count = available;
  IntPath copy;
  if (count > 0) append_int_points(std::span(path.points).subspan(first, count), copy);
  return copy;
}

void copy_int_path(const Path& path, IntPath& copy) {
  copy.points.clear();
  copy.kinds.clear();
  if (!path.points.empty()) append_int_points(path.points, copy);
}

// Not marked hot with the rest of a glyph's route: laid out so, its loops branch worse.
Outline place_int_points(const Outline& outline, Point offset, std::vector<IntPoint>& room) {
  // The same steps as append_outline and then copy_int_path: each point is placed in single precision and truncated.
  // The points are placed in one pass. The room only grows, so that the glyphs of a page, which it soon holds, are
  // placed into it without first filling it or copying their kinds.
  poll_bytes(outline.points.size() * sizeof(PathPoint));
  if (room.size() < outline.points.size()) room.resize(outline.points.size());
  const Outline placed{std::span(room).first(outline.points.size()), outline.kinds};
  const IntPoint* from = outline.points.data();
  const IntPoint* const end = from + outline.points.size();
  IntPoint* to = room.data();
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
    for (; from != end; ++from, ++to) *to = truncated(without_nan(offset + to_point(*from)));
    return placed;
  }
  // A finite offset and a whole number make no NaN, so truncation needs only its bounds.
  const auto place = [offset](IntPoint point) -> IntPoint {
    return {saturate_not_nan(offset.x + static_cast<float>(point.x)),
            saturate_not_nan(offset.y + static_cast<float>(point.y))};
  };
#if defined(__x86_64__)
  if (kHasAvx2) place_by_fours(from, end, to, offset);
#endif
#if defined(__SSE2__)
  // Two points at a time, so that the four coordinates go together: the same single-precision steps in one register.
  // Truncation gives the lowest number for every sum beyond the range at either end; above it the highest is wanted,
  // which is the lowest's complement.
  const __m128 shift = _mm_setr_ps(offset.x, offset.y, offset.x, offset.y);
  const __m128 bound = _mm_set1_ps(kInt32FloatBound);
  for (; end - from >= 2; from += 2, to += 2) {
    const __m128 sum = _mm_add_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))), shift);
    const __m128i whole = _mm_xor_si128(_mm_cvttps_epi32(sum), _mm_castps_si128(_mm_cmpge_ps(sum, bound)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), whole);
  }
#else
  for (; end - from >= 2; from += 2, to += 2) {
    to[0] = place(from[0]);
    to[1] = place(from[1]);
  }
#endif
  if (from != end) *to = place(*from);
  return placed;
}
