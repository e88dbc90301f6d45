#include "graphics/paint/dash.h"

#include <numeric>

#include "graphics/paint/output.h"
#include "graphics/path/geometry.h"
#include "graphics/path/path.h"

namespace {

// The least sum of a pattern's lengths, in device units.
constexpr double kFinestPattern = 0.25;

double sum_of(const Dash& dash) {
  return std::accumulate(dash.lengths.begin(), dash.lengths.begin() + dash.count, 0.0);
}

// A place within the pattern.
class Phase {
 public:
  explicit Phase(const Dash& dash) : dash_(dash), period_(sum_of(dash) * (dash.count % 2 ? 2 : 1)) {
    double offset = std::isfinite(dash.offset) ? std::fmod(dash.offset, period_) : 0;
    for (; offset >= length(); advance()) offset -= length();
    used_ = offset;
  }

  // The length after which dashes and gaps repeat.
  double period() const { return period_; }
  // What is left of the present dash or gap.
  double length() const { return dash_.lengths[element_] - used_; }
  bool is_gap() const { return is_gap_; }

  void advance() {
    element_ = (element_ + 1) % dash_.count;
    is_gap_ = !is_gap_;
    used_ = 0;
  }

 private:
  const Dash& dash_;
  double period_;
  int element_ = 0;
  bool is_gap_ = false;
  double used_ = 0;
};

// A place on the line.
struct Walk {
  Vector position;
  std::span<const IntPoint> ahead;  // the vertices still to come

  Vector to_next() const { return Vector(ahead[0]) - position; }
  // Moves by less than the distance to the next vertex.
  void step(double length) { position = position + to_next() * length / to_next().length(); }
};

void extend(IntPath& piece, IntPoint point) {
  piece.kinds.push_back(piece.points.empty() ? PATH_MOVETO : PATH_LINETO);
  piece.points.push_back(point);
}

// Walks one dash or gap, and leaves in `piece` the points that it passes.
void psldshseg(Walk& walk, double length, IntPath& piece) {
  piece.points.clear();
  piece.kinds.clear();
  extend(piece, walk.position.grid_point());
  while (length > 0 && !walk.ahead.empty()) {
    // In single precision, so that the rounding of earlier steps leaves no sliver in front of a vertex.
    const float distance = static_cast<float>(walk.to_next().length());
    if (distance <= length) {
      extend(piece, walk.ahead[0]);
      walk = {walk.ahead[0], walk.ahead.subspan(1)};
    } else {
      walk.step(length);
      extend(piece, walk.position.grid_point());
    }
    length -= distance;
  }
  poll_work(piece.points.size());
}

// The share of a movement along one axis that is made before it comes between two bounds; 1 or more if it never does.
double share_outside(double start, double movement, double low, double high) {
  const double to_bounds = std::clamp(start, low, high) - start;
  if (to_bounds == 0) return 0;
  return to_bounds * movement > 0 ? to_bounds / movement : 1;
}

// Passes over as many whole periods of the present segment as keep further than `reach` from an area.
void skip_unseen_periods(Walk& walk, double period, const IntBox& area, double reach) {
  const Vector movement = walk.to_next();
  const double share = std::max(share_outside(walk.position.x, movement.x, area.x0 - reach, area.x1 + reach),
                                share_outside(walk.position.y, movement.y, area.y0 - reach, area.y1 + reach));
  if (share == 0) return;
  const double unseen = std::min(share, 1.0) * movement.length();
  if (unseen > period) walk.step(unseen - std::fmod(unseen, period));
}

}  // namespace

bool looks_solid(const Dash& dash) { return !(sum_of(dash) >= kFinestPattern); }

int for_each_dash(const PolyLine& line, const std::function<int(PolyLine&)>& draw) {
  const IntBox area = emulated_area();
  PolyLine solid = line;
  solid.dash = {};
  IntPath piece;
  Walk walk{line.outline.points[0], line.outline.points.subspan(1)};
  for (Phase phase(line.dash); !walk.ahead.empty(); phase.advance()) {
    skip_unseen_periods(walk, phase.period(), area, line.width);
    psldshseg(walk, phase.length(), piece);
    // A dash of no length is a dot where the caps stand out, and it takes two points to have caps.
    if (piece.points.size() == 1 && line.cap != LineCap::kButt) extend(piece, piece.points[0]);
    solid.outline = piece.outline();
    // A piece that fails ends the walk of this subpath, and the error it stored is raised once the stroke is done.
    if (!phase.is_gap() && draw(solid)) return 0;
  }
  return 0;
}
