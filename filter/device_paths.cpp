#include "filter/device_paths.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/poll.h"
#include "filter/device_state.h"
#include "runtime/mixing.h"
#include "runtime/processor.h"

namespace {

constexpr int16_t kCurveDegree = 3;

// A run's count has 16 bits. This many points are also a start point and whole curves.
constexpr size_t kMaxRunPoints = INT16_MAX;
static_assert((kMaxRunPoints - 1) % kCurveDegree == 0);

#if defined(__x86_64__)
// Converts the four points at `point`, on a processor that can: each coordinate goes into its field as the loop
// below writes it. A coordinate lies within the range when adding 32768 to it leaves it below 65536, so the sums are
// gathered in `sums`.
template <bool kCopies>
__attribute__((target("avx2"))) inline void convert_four(const IntPoint* point, TobzPoint* out, IntPoint* copy,
                                                         __m256i& sums) {
  const auto* const pairs = reinterpret_cast<const __m128i*>(point);
  const __m256i four = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(point));
  sums = _mm256_or_si256(sums, _mm256_add_epi32(four, _mm256_set1_epi32(-INT16_MIN)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepu32_epi64(_mm_loadu_si128(pairs)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2), _mm256_cvtepu32_epi64(_mm_loadu_si128(pairs + 1)));
  if constexpr (kCopies) _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy), four);
}

// Four points at a time, and eight while there are so many, so that the loop's own steps are spread over more points.
// Answers whether some point lies outside the range. Hot, as are the other functions that a glyph's fill and edge pass
// through, so that their code lies together.
template <bool kCopies>
__attribute__((target("avx2"), hot)) bool convert_by_fours(const IntPoint*& point, const IntPoint* end, TobzPoint*& out,
                                                           IntPoint*& copy) {
  __m256i sums = _mm256_setzero_si256();
  // The loop works on copies of the three pointers, which its stores could otherwise be taken to change.
  const IntPoint* const from = point;
  TobzPoint* const to = out;
  IntPoint* const copies = copy;
  const size_t count = static_cast<size_t>(end - from);
  // Without a copy there is no room to point into.
  const auto copy_at = [&](size_t at) { return kCopies ? copies + at : nullptr; };
  size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    convert_four<kCopies>(from + at, to + at, copy_at(at), sums);
    convert_four<kCopies>(from + at + 4, to + at + 4, copy_at(at + 4), sums);
  }
  if (at + 4 <= count) {
    convert_four<kCopies>(from + at, to + at, copy_at(at), sums);
    at += 4;
  }
  point = from + at;
  out = to + at;
  if constexpr (kCopies) copy = copies + at;
  return !_mm256_testz_si256(sums, _mm256_set1_epi32(~0xffff));
}
#endif

// Writes each point as the writer takes it, so far as all lie within its range, and answers whether they do. The test
// is gathered over all points rather than taken at each, since nearly every outline lies within the range. A `copy`
// with room for the points gets them as they are.
template <bool kCopies = false>
bool convert(std::span<const IntPoint> points, std::vector<TobzPoint>& converted, IntPoint* copy = nullptr) {
  if (converted.size() < points.size()) converted.resize(points.size());
  TobzPoint* out = converted.data();
  const IntPoint* point = points.data();
  const IntPoint* const end = point + points.size();
  bool is_beyond = false;
#if defined(__x86_64__)
  if (kHasAvx2) is_beyond = convert_by_fours<kCopies>(point, end, out, copy);
#endif
#if defined(__SSE2__)
  static_assert(sizeof(IntPoint) == 8 && sizeof(TobzPoint) == 16 && offsetof(TobzPoint, y) == 8);
  // Two points at a time. Each coordinate goes into its field as its 32 bits and then a zero word; the field's 16-bit
  // number is the low half, which is the coordinate itself whenever all lie within the range.
  const __m128i low = _mm_set1_epi32(INT16_MIN), high = _mm_set1_epi32(INT16_MAX), zero = _mm_setzero_si128();
  __m128i beyond = zero;
  for (; end - point >= 2; point += 2, out += 2) {
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(point));
    beyond = _mm_or_si128(beyond, _mm_or_si128(_mm_cmplt_epi32(pair, low), _mm_cmpgt_epi32(pair, high)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(pair, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1), _mm_unpackhi_epi32(pair, zero));
    if constexpr (kCopies) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(copy), pair);
      copy += 2;
    }
  }
  is_beyond |= _mm_movemask_epi8(beyond) != 0;
#endif
  for (; point != end; ++point, ++out) {
    is_beyond |= !is_in_writer_range(*point);
    out->x.integer = static_cast<int16_t>(point->x);
    out->y.integer = static_cast<int16_t>(point->y);
    if constexpr (kCopies) *copy++ = *point;
  }
  return !is_beyond;
}

// What sending a run of so many points reports to poll_work.
constexpr int64_t work_of_run(int count) { return count / 8; }

// Each run starts on the last point before it, so the writer can join them.
void plan_steps(std::span<const PathKind> kinds, TobzDeviceState::PlannedSteps& plan) {
  std::vector<OutlineStep>& steps = plan.steps;
  steps.clear();
  plan.work = 0;
  const size_t size = kinds.size();
  for (size_t next = 0; next < size;) {
    const PathKind kind = kinds[next];
    if (kind == PATH_MOVETO || next == 0) {
      steps.push_back({static_cast<uint32_t>(next), 0, false});
      ++next;
      continue;
    }
    const size_t first = next - 1;
    const size_t limit = std::min(size, first + kMaxRunPoints);
    while (next < limit && kinds[next] == kind) ++next;
    steps.push_back({static_cast<uint32_t>(first), static_cast<uint16_t>(next - first), kind == PATH_CURVETO});
    plan.work += work_of_run(steps.back().count);
  }
}

template <class T>
bool same_items(std::span<const T> items, std::span<const T> kept) {
  static_assert(std::has_unique_object_representations_v<T>);
  return items.size() == kept.size() &&
         (items.empty() || std::memcmp(items.data(), kept.data(), items.size_bytes()) == 0);
}

// Steps are kept for so many sequences of kinds, each of at most so many; a longer one is planned each time.
constexpr size_t kPlannedSlots = 256;
constexpr size_t kMostPlannedKinds = 256;
// A sequence may lie in any slot of its group of four, whose numbers differ from its own in the two lowest bits.
static_assert(kPlannedSlots % 4 == 0);

// The slot of a sequence of kinds, from eight of them at a time. Sequences that share a slot only replace each
// other's steps, so whatever the kinds, each costs at most one comparison and a plan made afresh.
[[gnu::always_inline]] inline size_t slot_of(std::span<const PathKind> kinds) {
  uint64_t mixed = kinds.size() * kMixFactor;
  size_t at = 0;
  for (uint64_t word; at + sizeof word <= kinds.size(); at += sizeof word) {
    std::memcpy(&word, kinds.data() + at, sizeof word);
    mixed = (mixed ^ word) * kMixFactor;
  }
  // The last few make a word of their own, gathered in a register: copied into a word in memory they would be written
  // in pieces and read back whole, which the processor cannot forward and so waits for. Behind eight or more, the last
  // eight read whole hold them in their high bytes.
  const size_t left = kinds.size() - at;
  uint64_t rest = 0;
  if (left > 0 && at > 0) {
    std::memcpy(&rest, kinds.data() + kinds.size() - sizeof rest, sizeof rest);
    rest >>= 8 * (sizeof rest - left);
  } else {
    for (size_t shift = 0; at < kinds.size(); ++at, shift += 8) rest |= uint64_t{kinds[at]} << shift;
  }
  mixed = (mixed ^ rest) * kMixFactor;
  return static_cast<size_t>(mixed >> 40) % kPlannedSlots;
}

// The rest of plan_in_slots, out of line, as the kinds are nearly always found in their own slot. A slot's number,
// where numbers are kept (TobzDeviceState::slot_numbers), changes places with it.
[[gnu::noinline]] TobzDeviceState::PlannedSteps& plan_in_other_slots(std::span<const PathKind> kinds,
                                                                     std::vector<TobzDeviceState::PlannedSteps>& slots,
                                                                     size_t at) {
  TobzDeviceState::PlannedSteps& slot = slots[at];
  std::vector<uint64_t>& numbers = device_state.slot_numbers;
  const auto trade = [&](size_t other) {
    std::swap(slot, slots[other]);
    if (!numbers.empty()) std::swap(numbers[at], numbers[other]);
  };
  for (const size_t other : {at ^ 1, at ^ 2}) {
    if (same_items<PathKind>(kinds, slots[other].kinds)) {
      trade(other);
      return slot;
    }
  }
  trade(at ^ 3);
  if (!same_items<PathKind>(kinds, slot.kinds)) {
    slot.kinds.assign(kinds.begin(), kinds.end());
    if (!numbers.empty()) numbers[at] = 0;
    plan_steps(kinds, slot);
  }
  return slot;
}

// The slot of planned_steps that holds a sequence of kinds: its own or one of the three others of its group of four,
// whose numbers differ from its own in the two lowest bits. The one last used is kept in its own slot, where a new one
// goes too, and what it replaces there moves to the last of the group.
[[gnu::always_inline]] inline TobzDeviceState::PlannedSteps& plan_in_slots(
    std::span<const PathKind> kinds, std::vector<TobzDeviceState::PlannedSteps>& slots, size_t at) {
  TobzDeviceState::PlannedSteps& slot = slots[at];
  return same_items<PathKind>(kinds, slot.kinds) ? slot : plan_in_other_slots(kinds, slots, at);
}

// So many places are kept for numbered kinds: more than the glyphs that a page uses.
constexpr size_t kNumberedSteps = 1024;

// Kinds that are not kept in slots, and the slots themselves before their first use.
[[gnu::always_inline]] inline std::vector<TobzDeviceState::PlannedSteps>* planned_slots(
    std::span<const PathKind> kinds) {
  if (kinds.empty() || kinds.size() > kMostPlannedKinds) return nullptr;
  std::vector<TobzDeviceState::PlannedSteps>& slots = device_state.planned_steps;
  if (slots.empty()) slots.resize(kPlannedSlots);
  return &slots;
}

[[gnu::always_inline]] inline const TobzDeviceState::PlannedSteps& plan_own_steps(std::span<const PathKind> kinds,
                                                                                  TobzDeviceState::PlannedSteps& own) {
  own.kinds.assign(kinds.begin(), kinds.end());
  plan_steps(kinds, own);
  return own;
}

// The plan of an area's kinds, taken from an earlier area with the same kinds where there was one. Kinds too long to
// be kept are planned into `own`.
[[gnu::always_inline]] inline const TobzDeviceState::PlannedSteps& plan_area_steps(std::span<const PathKind> kinds,
                                                                                   TobzDeviceState::PlannedSteps& own) {
  std::vector<TobzDeviceState::PlannedSteps>* const slots = planned_slots(kinds);
  return slots ? plan_in_slots(kinds, *slots, slot_of(kinds)) : plan_own_steps(kinds, own);
}

// The same for kinds that have a number: where the number was found last, if that slot still holds it, or else the
// slot of the kinds, which takes the number. A slot's number always goes with the kinds that it holds: it is set only
// with kinds of that number, cleared when other kinds are planned there, and moves with them when slots change places.
[[gnu::hot]] const TobzDeviceState::PlannedSteps& plan_numbered_steps(std::span<const PathKind> kinds,
                                                                      uint64_t kinds_number,
                                                                      TobzDeviceState::PlannedSteps& own) {
  std::vector<TobzDeviceState::PlannedSteps>* const slots = planned_slots(kinds);
  if (!slots) return plan_own_steps(kinds, own);
  std::vector<uint64_t>& numbers = device_state.slot_numbers;
  std::vector<TobzDeviceState::NumberedSteps>& numbered = device_state.numbered_steps;
  if (numbered.empty()) {
    numbers.resize(kPlannedSlots);
    numbered.resize(kNumberedSteps);
  }
  TobzDeviceState::NumberedSteps& last = numbered[kinds_number % kNumberedSteps];
  if (last.kinds_number == kinds_number && numbers[last.slot] == kinds_number) return (*slots)[last.slot];
  const size_t at = slot_of(kinds);
  TobzDeviceState::PlannedSteps& slot = plan_in_slots(kinds, *slots, at);
  numbers[at] = kinds_number;
  last = {kinds_number, at};
  return slot;
}

// Sends the runs of `steps`, whose points `converted` holds as the writer takes them, through a copy of the writer's
// handle, which stays as it is for the whole import. With `kCounts` each run reports its work as it is sent.
template <bool kCounts>
[[gnu::always_inline]] inline void send_runs(std::span<const OutlineStep> steps, const TobzPoint* converted,
                                             PathUse use) {
  const TobzHandle writer = *G_Dvid;
  for (const OutlineStep& step : steps) {
    if (step.count == 0) {
      if (use == PathUse::kArea) call_slot<cgiNewRegion>(&writer);
      continue;
    }
    const auto count = static_cast<int16_t>(step.count);
    if (step.curved) {
      call_slot<cgiPolyBezier>(&writer, &count, converted + step.first, &kCurveDegree);
    } else {
      call_slot<cgiPolyline>(&writer, count, converted + step.first);
    }
    if constexpr (kCounts) poll_work(work_of_run(count));
  }
}

// The runs that may reach a question to the host, out of line, as sending them without counting is the common route.
[[gnu::noinline]] void send_counted(std::span<const OutlineStep> steps, const TobzPoint* converted, PathUse use) {
  send_runs<true>(steps, converted, use);
}

// Sends planned steps. When all of their work can be reported without reaching a question to the host, it is reported
// at once, which asks nothing either, and the steps are sent without counting.
[[gnu::hot]] void send_planned(const TobzDeviceState::PlannedSteps& plan, const TobzPoint* converted, PathUse use) {
  if (poll_state.work_left - plan.work < 0) return send_counted(plan.steps, converted, use);
  poll_state.work_left -= plan.work;
  send_runs<false>(plan.steps, converted, use);
}

// A stroke with the points of the last area takes that area's conversion and steps. They are compared unless the
// stroke's line says that they are those of the fill that sent the area. Only an area without a number keeps its
// points to be compared: no other stroke follows a numbered fill with its very points. (An empty stroke may match
// the empty points kept of a numbered fill; whichever runs it takes, it draws nothing.) Answers false when some points
// lie outside the writer's range, and nothing has been sent.
[[gnu::always_inline]] inline bool send_within_range(const Outline& outline, PathUse use, uint64_t points_of_fill) {
  TobzDeviceState::SentArea& area = device_state.sent_area;
  if (use == PathUse::kArea) {
    const size_t size = outline.points.size();
    if (area.points.size() < size) area.points.resize(size);
    area.size = size;
    area.kept = size;
    area.plan = nullptr;
    area.fill_number = 0;
    if (!convert<true>(outline.points, area.converted, area.points.data())) return false;
    area.plan = &plan_area_steps(outline.kinds, area.own);
    send_planned(*area.plan, area.converted.data(), use);
    return true;
  }
  const auto is_areas = [&] {
    if (points_of_fill != 0 && points_of_fill == area.fill_number) {
      return outline.points.size() == area.size && outline.kinds.size() == area.plan->kinds.size();
    }
    return same_items<IntPoint>(outline.points, std::span(area.points).first(area.kept)) &&
           same_items<PathKind>(outline.kinds, area.plan->kinds);
  };
  if (area.plan && is_areas()) {
    send_planned(*area.plan, area.converted.data(), use);
    return true;
  }
  return send_converted(outline.points, outline.kinds, use);
}

void send_fill_rule(FillRule rule, const TobzHandle* writer = G_Dvid) {
  call_slot<cgiFillRule>(writer, rule == FillRule::kEvenOdd ? TOBZ_FILL_EVEN_ODD : TOBZ_FILL_NONZERO);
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

// Sends what lies outside the writer's range, confined to it. The confined points are meant to lie within the range.
// Should one not, sending what the conversion left of earlier outlines would draw the wrong shape, so the import ends
// with the error of a value out of range instead.
void send_confined(const Outline& outline, PathUse use) {
  const IntPath confined = confine_to_writer_range(outline, use);
  if (!send_converted(confined.points, confined.kinds, use)) report_and_abort(VEK_ERROR_WRITER_VALUE);
}

// The area of a numbered fill, which its line follows with the very same points. They are not kept, as the line
// compares none, and its kinds are known by their number where they have one.
[[gnu::hot]] void send_numbered_area(const FillPolygon& polygon) {
  const Outline& outline = polygon.outline;
  TobzDeviceState::SentArea& area = device_state.sent_area;
  area.size = outline.points.size();
  area.kept = 0;
  area.plan = nullptr;
  area.fill_number = 0;
  if (!convert(outline.points, area.converted)) return send_confined(outline, PathUse::kArea);
  area.plan = polygon.kinds_number ? &plan_numbered_steps(outline.kinds, polygon.kinds_number, area.own)
                                   : &plan_area_steps(outline.kinds, area.own);
  area.fill_number = polygon.number;
  send_planned(*area.plan, area.converted.data(), PathUse::kArea);
}

}  // namespace

[[gnu::hot]] TobzColor psdv_color(const DevColor& color) {
  TobzColor result{};
  result.kind = TOBZ_COLOR_KIND;
  result.tint = TOBZ_COLOR_TINT;
  for (size_t i = 0; i < color.size(); ++i) result.components[i].value = static_cast<uint8_t>(color[i]);
  return result;
}

bool send_converted(std::span<const IntPoint> points, std::span<const PathKind> kinds, PathUse use) {
  if (!convert(points, device_state.run)) return false;
  plan_steps(kinds, device_state.steps);
  send_planned(device_state.steps, device_state.run.data(), use);
  return true;
}

[[gnu::hot]] void psdv_pathout(const Outline& outline, PathUse use, uint64_t points_of_fill) {
  if (!send_within_range(outline, use, points_of_fill)) send_confined(outline, use);
}

// Both go through a copy of the writer's handle, which stays the same for the whole import.
[[gnu::hot]] void send_polyline(const PolyLine& line) {
  const TobzHandle writer = *G_Dvid;
  call_slot<cgiLineWidth>(&writer, by_address(saturate<int16_t>(line.width)));
  call_slot<cgiLineColour>(&writer, by_address(psdv_color(line.color)));
  call_slot<cgiLineCap>(&writer, static_cast<int16_t>(line.cap));
  call_slot<cgiLineJoin>(&writer, static_cast<int16_t>(line.join));
  psdv_pathout(line.outline, PathUse::kStroke, line.points_of_fill);
}

[[gnu::hot]] void send_polygon(const FillPolygon& polygon) {
  const TobzHandle writer = *G_Dvid;
  if (!device_state.image_fill) call_slot<cgiFillColour>(&writer, by_address(psdv_color(polygon.color)));
  call_slot<cgiBeginFigure>(&writer);
  send_fill_rule(polygon.rule, &writer);
  if (polygon.number != 0) {
    send_numbered_area(polygon);
  } else {
    psdv_pathout(polygon.outline, PathUse::kArea);
  }
  call_slot<cgiEndFigure>(&writer);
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
