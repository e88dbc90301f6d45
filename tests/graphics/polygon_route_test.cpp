/*
 * Fills PostScript paths on a device stripped of both fill rules and checks whether the paint
 * arrives as polygon pieces or as scan lines. The tests go through paint, which switches the
 * polygon route on, answers the polygon calls itself, notes the area of each piece and counts the
 * recorded line calls once the program has run. Comparing areas without regard to order leaves the
 * route free in how it cuts and sorts its pieces.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/path/geometry.h"
#include "tests/graphics/marks.h"

namespace {

const std::string kShapes = kShorthand + "/wedge { 0 0 M 40 0 L 0 40 L } def ";

struct Painted {
  std::vector<double> areas;  // of the polygons
  size_t spans;
  std::string text;
};

// Runs a program on a device without fill rules.
Painted paint(const std::string& program, DevClipMode clip_mode, int point_limit = 0, int device_answer = 0) {
  std::vector<double> areas;
  RunSetup setup;
  setup.settings = [&](PsContext& context) {
    context.ply_route = 1;
    context.ply_limit = point_limit;
  };
  setup.capabilities = [&](DevCaps& capabilities) {
    capabilities.flags &= ~(DCAP_EVENODD | DCAP_NONZERO);
    capabilities.clip_mode = clip_mode;
  };
  setup.device = [&](int code, void* record) -> std::optional<int> {
    if (code != DEV_POLYGON) return {};
    const auto& polygon = *static_cast<const FillPolygon*>(record);
    EXPECT_EQ(polygon.rule, FillRule::kNonzero);
    // Half the sum of the cross products is the area. A hole runs against its outer contour and so
    // is subtracted: a box of 1600 with a hole of 100 gives 1500.
    double sum = 0;
    for_each_segment(polygon.outline, [&](Vector from, Vector to) {
      sum += from.cross(to);
      return 0;
    });
    areas.push_back(std::abs(sum) / 2);
    return device_answer;
  };
  const RunResult result = run_postscript(kShapes + program, setup);
  return {areas, result.calls_of("line").size(), result.text};
}

TEST(PolygonRoute, SendsPiecesThatNeedNeitherRuleNorClip) {
  // Boxes of side 40 that are offset by 20 share 400, which leaves 1200 of each. The wedge covers
  // 800; its part beyond x = 10 and y = 10 is a triangle with legs of 20, hence 200.
  const std::pair<std::string, std::vector<double>> cases[] = {
      {"0 0 40 Box 20 20 40 Box fill", {1200, 400, 1200}},
      {"0 0 40 Box 10 10 10 Box eofill", {1500}},
      {"wedge clip newpath 10 10 90 Box fill", {200}},
      {"wedge clip newpath 50 50 10 Box fill", {}},
      {"0 0 40 Box 10 10 10 Box eoclip newpath 0 0 30 Box fill", {800}},
      {"10 0 90 Box clip newpath 0 10 90 Box clip newpath wedge clip newpath 0 0 99 Box fill", {200}},
      {"wedge clip newpath gsave 0 0 10 Box clip grestore 0 0 99 Box fill", {800}},
      {"50 50 10 Box clip newpath initclip wedge clip newpath 0 0 99 Box fill", {800}},
      {"wedge clip newpath 50 50 9 Box clip newpath wedge clip fill", {}},
  };
  for (const auto& [program, areas] : cases) {
    const Painted painted = paint(program, DEVCLIP_RECT);
    EXPECT_THAT(painted.areas, testing::UnorderedElementsAreArray(areas)) << program;
    EXPECT_EQ(painted.spans, 0u) << program;
    EXPECT_EQ(painted.text, "") << program;
  }
}

TEST(PolygonRoute, LeavesTheRestToScanLines) {
  const std::string tangle = "20 0 moveto 1 1 1500 { 171.9 mul dup cos 20 mul exch sin 20 mul lineto } for ";
  const struct {
    std::string program;
    DevClipMode clip_mode;
    int point_limit;
  } cases[] = {
      {"0 0 9 Box fill", DEVCLIP_NONE, 0},
      {"wedge clip newpath initclip 50 50 9 Box fill", DEVCLIP_NONE, 0},
      {"wedge clip newpath 0 0 9 Box fill", DEVCLIP_RECT, 5},
      {"0 0 9 Box 5 5 9 Box fill", DEVCLIP_RECT, 10},
      {tangle + "clip newpath wedge clip newpath 0 0 2 Box fill", DEVCLIP_RECT, 0},
  };
  for (const auto& [program, clip_mode, point_limit] : cases) {
    const Painted painted = paint(program, clip_mode, point_limit);
    EXPECT_THAT(painted.areas, testing::IsEmpty()) << program;
    EXPECT_GT(painted.spans, 0u) << program;
  }
  // Two closed boxes have 5 points each. The limit of 10 above already turns them away, while 11
  // lets all three faces through.
  EXPECT_EQ(paint("0 0 9 Box 5 5 9 Box fill", DEVCLIP_RECT, 11).areas.size(), 3u);
}

TEST(PolygonRoute, StopsAtTheFirstPieceThatTheDeviceRefuses) {
  const Painted painted = paint("0 0 9 Box 5 5 9 Box fill", DEVCLIP_RECT, 0, 1);
  EXPECT_EQ(painted.text, "error: unregistered");
  // The area is noted before the device answers, so a single entry means that the two remaining
  // pieces were not sent.
  EXPECT_EQ(painted.areas.size(), 1u);
}

}  // namespace
