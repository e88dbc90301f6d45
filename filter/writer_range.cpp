#include "filter/writer_range.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "base/poll.h"

namespace {

constexpr double kLow = INT16_MIN;
constexpr double kHigh = INT16_MAX;

// So many halvings make the longest possible curve shorter than a unit.
constexpr int kMaxHalvings = 34;

// One curve that swings through the range can become a hundred pieces.
constexpr size_t kMaxConfinedPoints = 2 * kMaxPathPoints;

using Curve = std::array<Vector, 4>;

Vector between(Vector a, Vector b, double t = 0.5) { return a + (b - a) * t; }

// One bit for each edge of the range that the place lies beyond.
unsigned edges_passed(Vector p) { return (p.x < kLow) | (p.x > kHigh) << 1 | (p.y < kLow) << 2 | (p.y > kHigh) << 3; }

class Confiner {
 public:
  explicit Confiner(PathUse use) : use_(use) {}

  void add_subpath(const Outline& subpath) {
    const std::span<const IntPoint> points = subpath.points;
    const size_t start = path_.points.size();
    emit(PATH_MOVETO, points[0]);
    for (size_t i = 1; i < points.size(); ++i) {
      poll_work();
      if (subpath.kinds[i] == PATH_CURVETO && i + 2 < points.size()) {
        add_curve({points[i - 1], points[i], points[i + 1], points[i + 2]}, 0);
        i += 2;
      } else {
        add_line(points[i - 1], points[i]);
      }
    }
    if (use_ == PathUse::kArea) {
      add_line(points.back(), points.front());
    } else if (points.back() == points.front()) {
      lead_with_last_piece(start);
    }
  }

  IntPath take() { return std::move(path_); }

 private:
  void emit(PathKind kind, Vector place) {
    const auto coordinate = [](double value) { return saturate<int16_t>(std::round(value)); };
    if (path_.points.size() == kMaxConfinedPoints) throw std::bad_alloc();
    path_.points.push_back({coordinate(place.x), coordinate(place.y)});
    path_.kinds.push_back(kind);
  }

  // Between two crossings of the range's edges or their extensions, pressing a line onto the border keeps it straight.
  void add_line(Vector from, Vector to) {
    std::array<double, 5> ends = {1, 1, 1, 1, 1};
    auto crossing = ends.begin();
    for (const double edge : {kLow, kHigh}) {
      for (const auto axis : {&Vector::x, &Vector::y}) {
        if ((from.*axis - edge) * (to.*axis - edge) < 0) *crossing++ = (edge - from.*axis) / (to.*axis - from.*axis);
      }
    }
    std::sort(ends.begin(), ends.end());
    double begin = 0;
    for (const double end : ends) {
      if (end == begin) continue;
      const bool skipped = use_ == PathUse::kStroke && edges_passed(between(from, to, (begin + end) / 2));
      emit(skipped ? PATH_MOVETO : PATH_LINETO, between(from, to, end));
      begin = end;
    }
  }

  // A curve stays within the hull of its four points, so these tell where it can be.
  void add_curve(const Curve& curve, int halvings) {
    unsigned passed_by_any = 0, passed_by_all = ~0u;
    double reach = 0;
    for (const Vector place : curve) {
      passed_by_any |= edges_passed(place);
      passed_by_all &= edges_passed(place);
      reach = std::max({reach, std::abs(place.x - curve[0].x), std::abs(place.y - curve[0].y)});
    }
    if (!passed_by_any) {
      for (int i = 1; i < 4; ++i) emit(PATH_CURVETO, curve[i]);
    } else if (passed_by_all || reach < 1 || halvings == kMaxHalvings) {
      add_line(curve[0], curve[3]);
    } else {
      add_halves(curve, halvings + 1);
    }
  }

  void add_halves(const Curve& curve, int halvings) {
    poll_work();
    const Vector first = between(curve[0], curve[1]), inner = between(curve[1], curve[2]);
    const Vector last = between(curve[2], curve[3]);
    const Vector before = between(first, inner), after = between(inner, last), middle = between(before, after);
    add_curve({curve[0], first, before, middle}, halvings);
    add_curve({middle, after, last, curve[3]}, halvings);
  }

  // A closed stroke that was broken keeps the join at its start when its last piece runs on into its first.
  void lead_with_last_piece(size_t start) {
    size_t last = path_.kinds.size() - 1;
    while (path_.kinds[last] != PATH_MOVETO) --last;
    std::rotate(path_.points.begin() + start, path_.points.begin() + last, path_.points.end());
    std::rotate(path_.kinds.begin() + start, path_.kinds.begin() + last, path_.kinds.end());
  }

  PathUse use_;
  IntPath path_;
};

}  // namespace

IntPath confine_to_writer_range(const Outline& outline, PathUse use) {
  Confiner confiner(use);
  for (size_t first = 0, end; first < outline.points.size(); first = end) {
    end = subpath_end(outline.kinds, first);
    const Outline subpath = outline.part(first, end - first);
    const IntBox box = bounds_of(subpath.points);
    const bool is_outside = edges_passed(Vector(box.x0, box.y0)) & edges_passed(Vector(box.x1, box.y1));
    if (!is_outside) confiner.add_subpath(subpath);
  }
  return confiner.take();
}
