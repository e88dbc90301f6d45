// Collecting segments, and cleaning them into a planar graph.

#include <tuple>

#include "base/poll.h"
#include "graphics/polygon/polygon_set.h"

namespace {

constexpr int32_t kNoVertex = -1;

// A piece bends a little where it snaps to a vertex, and may then cross something new. That settles within a few
// rounds, but nothing guarantees it.
constexpr int kMaxCleaningRounds = 64;

// Out to here a double still resolves a small fraction of the tolerance.
constexpr double kCoordinateLimit = std::numeric_limits<int32_t>::max();

double bounded(double coordinate) {
  return std::isnan(coordinate) ? 0 : std::clamp(coordinate, -kCoordinateLimit, kCoordinateLimit);
}

std::array<int64_t, 2> grid_cell(Vector point) {
  return {saturate<int64_t>(std::floor(point.x / kPlyTolerance)),
          saturate<int64_t>(std::floor(point.y / kPlyTolerance))};
}

// The oldest vertex that equals a point, so that the point keeps finding the same one and contours stay closed.
int32_t find_vertex(const PLY& set, Vector point) {
  const auto [column, row] = grid_cell(point);
  int32_t found = kNoVertex;
  for (const int64_t near : {column - 1, column, column + 1}) {
    const auto end = set.vertex_grid.upper_bound({near, row + 1});
    for (auto entry = set.vertex_grid.lower_bound({near, row - 1}); entry != end; ++entry) {
      const int32_t index = entry->second;
      if ((found == kNoVertex || index < found) && plyPointsEqual(set.vertices[index].position, point)) found = index;
    }
  }
  return found;
}

// Appends a vertex that nothing refers to yet, and answers its index.
int32_t plyGrowVertices(PLY& set, Vector point) {
  const auto index = static_cast<int32_t>(set.vertices.size());
  set.vertices.push_back({point});
  set.vertex_grid.emplace(grid_cell(point), index);
  return index;
}

// The vertex at a point, with a reference for the caller.
int32_t plyFindOrAddVertex(PLY& set, Vector point) {
  int32_t index = find_vertex(set, point);
  if (index == kNoVertex) index = plyGrowVertices(set, point);
  ++set.vertices[index].references;
  return index;
}

// Lets no point find a vertex any more.
void plyDeleteVertex(PLY& set, int32_t index) {
  auto entry = set.vertex_grid.lower_bound(grid_cell(set.vertices[index].position));
  while (entry->second != index) ++entry;
  set.vertex_grid.erase(entry);
}

void release_vertex(PLY& set, int32_t index) {
  if (--set.vertices[index].references == 0) plyDeleteVertex(set, index);
}

// Appends a segment, which refers to its two vertices from then on.
void plyGrowSegments(PLY& set, const PLY_SEGMENT& segment) {
  set.segments.push_back(segment);
  ++set.vertices[segment.start_vertex].references;
  ++set.vertices[segment.end_vertex].references;
}

// Joins two vertices, unless they are the same.
void plyMakeSegment(PLY& set, int32_t start, int32_t end, int32_t weight) {
  if (start == end) return;
  const Edge edge{set.vertices[start].position, set.vertices[end].position};
  plyGrowSegments(set, {edge, std::atan2(edge.direction().y, edge.direction().x), start, end, weight});
}

// Releases a segment's vertices. It keeps its place until `close_gaps`, so indices hold throughout a pass.
void plyDeleteSegment(PLY& set, PLY_SEGMENT& segment) {
  release_vertex(set, segment.start_vertex);
  release_vertex(set, segment.end_vertex);
  segment.deleted = true;
}

size_t close_gaps(PLY& set) {
  return std::erase_if(set.segments, [](const PLY_SEGMENT& segment) { return segment.deleted; });
}

bool is_too_large(const PLY& set, size_t more = 0) { return set.segments.size() + more > kMaxPlySegments; }

void add_chain(PLY& set, std::span<const Vector> points, int32_t weight) {
  int32_t last = kNoVertex;
  for (const Vector point : points) {
    poll_work();
    const int32_t next = plyFindOrAddVertex(set, {bounded(point.x), bounded(point.y)});
    if (last != kNoVertex) {
      plyMakeSegment(set, last, next, weight);
      release_vertex(set, last);
    }
    last = next;
  }
  if (last != kNoVertex) release_vertex(set, last);
}

// A place where a segment has to be split.
struct Cut {
  size_t segment;
  double along;
  Vector point;
};

void add_cut(const PLY& set, size_t index, Vector point, std::vector<Cut>& cuts) {
  const Edge edge = set.segments[index].edge;
  cuts.push_back({index, edge.direction().dot(point - edge.from), point});
}

void cut_at_ends(const PLY& set, size_t index, Edge other, std::vector<Cut>& cuts) {
  for (const Vector end : {other.from, other.to}) {
    if (lies_within(end, set.segments[index].edge)) add_cut(set, index, end, cuts);
  }
}

// Merges two segments that coincide, or notes where they have to be split.
void compare_segments(PLY& set, size_t i, size_t j, std::vector<Cut>& cuts) {
  PLY_SEGMENT& first = set.segments[i];
  PLY_SEGMENT& second = set.segments[j];
  Vector crossing;
  const Meeting meeting = plyIntersectSegments(first.edge, second.edge, &crossing);
  if (meeting == Meeting::kIdentical) {
    first.weight += first.start_vertex == second.start_vertex ? second.weight : -second.weight;
    plyDeleteSegment(set, second);
  } else if (meeting == Meeting::kOverlap) {
    cut_at_ends(set, i, second.edge, cuts);
    cut_at_ends(set, j, first.edge, cuts);
  } else if (meeting == Meeting::kCrossing) {
    add_cut(set, i, crossing, cuts);
    add_cut(set, j, crossing, cuts);
  }
}

struct BoxedSegment {
  PlyBox box;
  size_t index;
};

std::vector<BoxedSegment> from_left_to_right(const PLY& set) {
  std::vector<BoxedSegment> boxed;
  for (size_t i = 0; i < set.segments.size(); ++i) boxed.push_back({PlyBox::around(set.segments[i].edge), i});
  std::ranges::stable_sort(boxed, {}, [](const BoxedSegment& segment) { return segment.box.x_min; });
  return boxed;
}

// Compares the segments whose boxes meet. Stops early once the set would grow too large.
std::vector<Cut> find_cuts(PLY& set) {
  const std::vector<BoxedSegment> boxed = from_left_to_right(set);
  std::vector<Cut> cuts;
  for (auto a = boxed.begin(); a != boxed.end() && !is_too_large(set, cuts.size()); ++a) {
    if (set.segments[a->index].deleted) continue;
    for (auto b = a + 1; b != boxed.end() && b->box.x_min < a->box.x_max + kPlyTolerance; ++b) {
      poll_work();
      const bool is_near = b->box.y_min < a->box.y_max + kPlyTolerance && a->box.y_min < b->box.y_max + kPlyTolerance;
      if (is_near && !set.segments[b->index].deleted) compare_segments(set, a->index, b->index, cuts);
    }
  }
  return cuts;
}

void split_segments(PLY& set, std::vector<Cut>& cuts) {
  std::ranges::stable_sort(cuts, {}, [](const Cut& cut) { return std::tuple(cut.segment, cut.along); });
  for (auto cut = cuts.begin(); cut != cuts.end();) {
    const size_t index = cut->segment;
    const PLY_SEGMENT whole = set.segments[index];
    std::vector<Vector> points{whole.edge.from};
    for (; cut != cuts.end() && cut->segment == index; ++cut) points.push_back(cut->point);
    points.push_back(whole.edge.to);
    if (whole.deleted) continue;
    add_chain(set, points, whole.weight);
    plyDeleteSegment(set, set.segments[index]);
  }
}

bool make_planar(PLY& set) {
  for (int round = 0; round < kMaxCleaningRounds; ++round) {
    std::vector<Cut> cuts = find_cuts(set);
    if (is_too_large(set, cuts.size())) return false;
    split_segments(set, cuts);
    close_gaps(set);
    if (cuts.empty()) return true;
  }
  return false;
}

void drop_dangling_segments(PLY& set) {
  const auto is_loose = [&](int32_t vertex) { return set.vertices[vertex].references == 1; };
  do {
    poll_work(set.segments.size());
    for (PLY_SEGMENT& segment : set.segments) {
      if (is_loose(segment.start_vertex) || is_loose(segment.end_vertex)) plyDeleteSegment(set, segment);
    }
  } while (close_gaps(set) > 0);
}

}  // namespace

int PLY_AddLineSegment(PLY& set, Contours&& list) {
  if (set.state != PlyState::kCollecting) return 1;
  const Contours taken = std::move(list);
  // What cannot be cleaned any more need not be stored.
  if (taken && !is_too_large(set)) add_chain(set, taken->used(), 1);
  return 0;
}

int PLY_CleanLineSegments(PLY& set) {
  if (set.state != PlyState::kCollecting || is_too_large(set) || !make_planar(set)) return 1;
  drop_dangling_segments(set);
  set.vertex_grid.clear();
  set.state = PlyState::kCleaned;
  return 0;
}
