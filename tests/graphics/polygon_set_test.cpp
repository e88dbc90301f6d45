/*
 * Checks how outlines are resolved into faces, how a fill rule or a clip thins those faces out,
 * and how the set refuses work that is out of order or endless. Shapes go through collected and
 * faces_of into a set, and pieces_of turns the set back into plain rings. Fixed cases compare the
 * rounded areas of those rings. Random cases compare sample points with covers, a winding count
 * made on the plain outlines without the library's help. The random tests draw from one generator
 * that is seeded anew for each round, so a reported seed is enough to repeat a failure.
 */
#include "graphics/polygon/polygon_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "base/poll.h"
#include "base/scope_exit.h"
#include "base/trap.h"
#include "graphics/polygon/polygon_route.h"

namespace {

using Ring = std::vector<Vector>;  // without its closing point
using Shape = std::vector<Ring>;
using testing::UnorderedElementsAreArray;

constexpr FillRule kRules[] = {FillRule::kNonzero, FillRule::kEvenOdd};

Ring square(double x, double y, double side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

Contours chain_of(const Ring& points) {
  Contours contour = PLY_AllocSimplePolygon(static_cast<int32_t>(points.size()));
  for (const Vector point : points) contour->append(point);
  return contour;
}

Ref<PLY> collected(const Shape& shape) {
  Ref<PLY> set = PLY_New();
  // Each ring is copied, so that closing it with its first point leaves the caller's shape open.
  for (Ring ring : shape) {
    ring.push_back(ring.front());
    PLY_AddLineSegment(*set, chain_of(ring));
  }
  return set;
}

Ref<PLY> faces_of(const Shape& shape, std::optional<FillRule> rule = {}) {
  Ref<PLY> set = collected(shape);
  // The order is binding: faces can't be created before the segments are cleaned, and islands can
  // be resolved only once. Without a rule, the faces that remain after the inverted ones are gone
  // are all kept.
  EXPECT_EQ(PLY_CleanLineSegments(*set), 0);
  EXPECT_EQ(PLY_CreateNewPolygons(*set), 0);
  PLY_ResolveIslands(*set);
  PLY_RemoveInvertedPolygons(*set);
  if (rule) PLY_RemovePolygonsBasedOnRule(*set, *rule);
  return set;
}

std::vector<Shape> pieces_of(const PLY& set) {
  std::vector<Shape> pieces(PLY_NumberOfSimplePolygons(set));
  for (size_t i = 0; i < pieces.size(); ++i) {
    for (Contours list = PLY_GetSimplePolygon(set, i); list; detach_first(list)) {
      // The last point repeats the first and is dropped, which gives back the form that Ring has.
      pieces[i].emplace_back(list->points, list->points + list->count - 1);
    }
  }
  return pieces;
}

void for_each_edge(const Shape& shape, const std::function<void(Vector, Vector)>& action) {
  for (const Ring& ring : shape) {
    // The modulo leads from the last point back to the first, since a Ring leaves its closing edge
    // out.
    for (size_t i = 0; i < ring.size(); ++i) action(ring[i], ring[(i + 1) % ring.size()]);
  }
}

// A hole only lessens the area if it runs against its outer contour.
std::vector<double> areas_of(const PLY& set) {
  std::vector<double> areas;
  for (const Shape& piece : pieces_of(set)) {
    double sum = 0;
    for_each_edge(piece, [&](Vector from, Vector to) { sum += from.cross(to); });
    areas.push_back(std::round(std::abs(sum) / 2));
  }
  return areas;
}

// Sums the angles under which the edges are seen, which shares nothing with the library's ray.
bool covers(const Shape& shape, FillRule rule, Vector point) {
  double angle = 0;
  for_each_edge(shape, [&](Vector from, Vector to) {
    // This is the signed angle from one end of the edge to the other as seen from the point. On
    // the edge itself its sign would be arbitrary, so callers keep away from the outlines.
    angle += std::atan2((from - point).cross(to - point), (from - point).dot(to - point));
  });
  // A closed outline adds up to whole turns, and rounding removes what the sum of many angles has
  // lost.
  const long winding = std::lround(angle / (2 * M_PI));
  // The remainder of a negative odd winding is -1, so the test is against 0 and not for 1.
  return rule == FillRule::kNonzero ? winding != 0 : winding % 2 != 0;
}

TEST(PolygonSet, ResolvesOutlinesIntoFaces) {
  const Ring bridged = {{0, 0}, {4, 0}, {4, 4}, {9, 4}, {9, 0}, {12, 4}, {4, 4}, {0, 4}};
  const struct {
    const char* name;
    Shape shape;
    std::vector<double> nonzero, even_odd;
  } cases[] = {
      {"figure eight", {{{0, 0}, {8, 8}, {8, 0}, {0, 8}}}, {16, 16}, {16, 16}},
      {"shared edge", {square(0, 0, 4), square(4, 0, 4)}, {16, 16}, {16, 16}},
      {"overlap", {square(0, 0, 4), square(2, 2, 4)}, {12, 4, 12}, {12, 12}},
      {"nested", {square(2, 2, 5), square(0, 0, 9), square(3, 3, 1)}, {56, 24, 1}, {56, 1}},
      {"drawn twice", {square(0, 0, 4), square(0, 0, 4)}, {16}, {}},
      {"drawn and undone", {square(0, 0, 4), {{0, 0}, {0, 4}, {4, 4}, {4, 0}}}, {}, {}},
      {"hole that touches a corner", {square(0, 0, 8), {{0, 0}, {4, 2}, {2, 4}}}, {58, 6}, {58}},
      {"hole beside the first edge", {square(0, 0, 8), square(2, 0.003, 4)}, {48, 16}, {48}},
      {"hair-thin tip", {{{0, 0}, {20, 0}, {20, 8}, {16, 0.004}}}, {16}, {16}},
      {"bridge", {bridged}, {16, 6}, {16, 6}},
      {"spike and repeated points", {{{0, 0}, {0, 0}, {4, 0}, {9, 0}, {4, 0}, {4, 4}, {4, 4}}}, {8}, {8}},
      {"no area", {{{1, 1}}, {{0, 0}, {5, 5}, {2, 2}}}, {}, {}},
      {"not a number", {{{NAN, NAN}, {4, 0}, {4, 4}}}, {8}, {8}},
  };
  for (const auto& [name, shape, nonzero, even_odd] : cases) {
    EXPECT_THAT(areas_of(*faces_of(shape, FillRule::kNonzero)), UnorderedElementsAreArray(nonzero)) << name;
    EXPECT_THAT(areas_of(*faces_of(shape, FillRule::kEvenOdd)), UnorderedElementsAreArray(even_odd)) << name;
  }
}

// A way to draw random coordinates, which lie from 0 to about the extent.
struct Scatter {
  const char* name;
  double extent;
  int steps;      // of the grid that they lie on
  double jitter;  // how far they may miss it
};

void PrintTo(const Scatter& scatter, std::ostream* out) { *out << scatter.name; }

class RandomOutlines : public testing::TestWithParam<Scatter> {
 protected:
  static constexpr int kSeeds = 60;
  static constexpr int kSamples = 60;

  // The generator gives 32 bits, so the result is at least 0 and stays below 1.
  double fraction() { return random_() / 0x1p32; }

  Shape random_shape() {
    const Scatter& scatter = GetParam();
    const auto coordinate = [&] {
      // Multiplying by the extent first keeps the division in floating point. An extent of 30 in 3
      // steps gives 0, 10, 20 or 30, to which the jitter then adds a little.
      const double on_grid = scatter.extent * (random_() % (scatter.steps + 1)) / scatter.steps;
      return on_grid + scatter.jitter * fraction();
    };
    Shape shape(1 + random_() % 3);
    for (Ring& ring : shape) {
      ring.resize(3 + random_() % 5);
      // Braces evaluate from left to right, so x is drawn before y with every compiler and a seed
      // stands for the same shape everywhere.
      for (Vector& point : ring) point = {coordinate(), coordinate()};
    }
    return shape;
  }

  // Each sample point lies in one piece or in none. Close to an outline, either is right.
  void expect_coverage(const Ref<PLY>& set, const Shape& outlines, const std::function<bool(Vector)>& is_covered) {
    // A failed assertion leaves only this function, which is why the loops of the callers ask for
    // HasFailure themselves.
    ASSERT_TRUE(set);
    const std::vector<Shape> pieces = pieces_of(*set);
    for (int i = 0; i < kSamples; ++i) {
      const Vector point = Vector{fraction(), fraction()} * GetParam().extent;
      bool is_close = false;
      for_each_edge(outlines, [&](Vector from, Vector to) { is_close |= distance_to_segment(point, from, to) < 0.02; });
      if (is_close) continue;
      // Nonzero suits a piece whatever rule made it: inside a hole, the outer contour and the hole
      // cancel out to 0.
      const auto holds_point = [&](const Shape& piece) { return covers(piece, FillRule::kNonzero, point); };
      // The exact count also catches pieces that overlap, where a point would be found twice.
      ASSERT_EQ(std::ranges::count_if(pieces, holds_point), is_covered(point) ? 1 : 0) << point.x << ' ' << point.y;
    }
  }

  std::mt19937 random_;
};

TEST_P(RandomOutlines, EachRuleKeepsWhatAWindingCountCovers) {
  for (int seed = 0; seed < kSeeds && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    random_.seed(seed);
    const Shape shape = random_shape();
    for (const FillRule rule : kRules) {
      expect_coverage(faces_of(shape, rule), shape, [&](Vector point) { return covers(shape, rule, point); });
    }
  }
}

TEST_P(RandomOutlines, ClippingKeepsWhatBothCover) {
  for (int seed = 0; seed < kSeeds && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    random_.seed(seed);
    const Shape fill = random_shape(), clip = random_shape();
    // Four seeds in a row go through the four pairs of rules: seed 1 takes even-odd for the fill
    // alone, seed 2 for the clip alone.
    const FillRule fill_rule = kRules[seed % 2], clip_rule = kRules[seed / 2 % 2];
    // Samples have to keep away from the outlines of the fill and of the clip, so the check for
    // closeness gets both.
    Shape both = fill;
    both.insert(both.end(), clip.begin(), clip.end());
    expect_coverage(common_faces(faces_of(clip, clip_rule), faces_of(fill, fill_rule)), both,
                    [&](Vector point) { return covers(fill, fill_rule, point) && covers(clip, clip_rule, point); });
  }
}

INSTANTIATE_TEST_SUITE_P(PolygonSet, RandomOutlines,
                         testing::Values(Scatter{"GeneralPosition", 1000, 1000, 1}, Scatter{"CoarseGrid", 5, 5, 0},
                                         Scatter{"NearMisses", 30, 3, 0.004}, Scatter{"Huge", 2e9, 4, 0.01}),
                         [](const auto& test) { return test.param.name; });

TEST(PolygonSet, RefusesOperationsOutOfOrder) {
  const Ref<PLY> set = collected({square(0, 0, 4)});
  // This chain doesn't return to its start. Cleaning drops it, and just the 4 edges of the square
  // remain.
  PLY_AddLineSegment(*set, chain_of({{9, 0}, {9, 9}, {7, 5}}));
  EXPECT_EQ(PLY_CreateNewPolygons(*set), 1);
  EXPECT_EQ(PLY_CleanLineSegments(*set), 0);
  EXPECT_EQ(set->segments.size(), 4u) << "the open chain is gone";

  Contours late = chain_of(square(0, 0, 1));
  EXPECT_EQ(PLY_AddLineSegment(*set, std::move(late)), 1);
  // A refused chain stays with the caller, although it was passed with std::move.
  EXPECT_TRUE(late);
  EXPECT_EQ(PLY_CleanLineSegments(*set), 1);
  EXPECT_EQ(PLY_RemovePolygonsBasedOnRule(*set, FillRule::kNonzero), 1);
  EXPECT_EQ(PLY_RemovePolygonsFallingOutside(*set, *set), 1);
  // Before the faces are created the set already counts one polygon, but there is no contour to
  // get from it.
  EXPECT_EQ(PLY_NumberOfSimplePolygons(*set), 1);
  EXPECT_FALSE(PLY_GetSimplePolygon(*set, 0));

  EXPECT_EQ(PLY_CreateNewPolygons(*set), 0);
  EXPECT_EQ(PLY_NumberOfSimplePolygons(*set), 2) << "the face and its outside";
  EXPECT_EQ(PLY_ResolveIslands(*set), 0);
  EXPECT_EQ(PLY_ResolveIslands(*set), 1);
  EXPECT_FALSE(PLY_GetSimplePolygon(*set, 2));
}

TEST(PolygonSet, ACopyIsReducedByItself) {
  const Ref<PLY> set = faces_of({square(0, 0, 4), square(2, 2, 5)});
  const Ref<PLY> copy = PLY_Clone(*set);
  // The squares overlap in 4, so the set has faces of 12, 4 and 21. The first two lie inside the
  // square given here and leave the copy, while the set it was made from keeps its three.
  EXPECT_EQ(PLY_RemovePolygonsFallingInside(copy.get(), faces_of({square(0, 0, 4)}).get()), 0);
  EXPECT_THAT(areas_of(*copy), testing::ElementsAre(21));
  EXPECT_THAT(*PLY_GetSimplePolygonBBox(copy.get(), 0), testing::FieldsAre(2, 2, 7, 7));
  EXPECT_EQ(PLY_GetSimplePolygonBBox(copy.get(), 1), nullptr);
  EXPECT_EQ(PLY_NumberOfSimplePolygons(*set), 3);
}

TEST(PolygonSet, ACopiedListHasItsHolesReversed) {
  Contours list;
  // The x of each one-point chain serves as its label. The original list is gone before the labels
  // are read, so the copy must own its points.
  for (const double x : {1, 3, 2}) insert_contour(list, chain_of({{x, 0}}));
  Contours copy(PLY_CloneSimplePolygon(list.get()));
  list.reset();
  std::vector<double> order;
  while (copy) order.push_back(detach_first(copy)->points[0].x);
  EXPECT_THAT(order, testing::ElementsAre(1, 3, 2));
}

// Nearly every edge crosses nearly every other.
Shape tangle(int points, double radius) {
  Ring ring;
  for (int i = 0; i < points; ++i) ring.push_back(unit_vector(i * 3.0) * radius);
  return {ring};
}

TEST(PolygonSet, EndsOnDegenerateAndEndlessWork) {
  // Nothing is asked here of the coordinates that come out, just that infinite ones end in a
  // single face.
  EXPECT_EQ(areas_of(*faces_of({square(-1e300, -1e300, INFINITY)}, FillRule::kNonzero)).size(), 1u);
  EXPECT_THAT(areas_of(*faces_of(tangle(40, 0.005))), testing::Each(0));
  // With 2000 edges that nearly all cross each other, cleaning gives up and returns 1 instead of
  // working through them.
  EXPECT_EQ(PLY_CleanLineSegments(*collected(tangle(2000, 1000))), 1);

  const Ref<PLY> set = collected(tangle(200, 1000));
  // The set is built before polling asks for a stop, so the interruption falls into the cleaning.
  // Cleaning itself returns 0 or 1 elsewhere here; -1 shows that it was left through the trap.
  poll_reset([] { return 1; });
  // The poll function is global and has to be reset even if the expectation fails, or later tests
  // would be stopped as well.
  const ScopeExit resume([] { poll_reset(nullptr); });
  EXPECT_EQ(trap_guard(-1, [&] { return PLY_CleanLineSegments(*set); }), -1);
}

}  // namespace
