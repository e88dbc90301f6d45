/*
 * Runs short PostScript programs on a recording device and compares the calls it receives with the
 * expected text. One group looks at the last clip call: how rectangles merge, how other paths
 * stack, and how the device's capabilities limit what is sent. Another uses devices that cannot
 * take the whole clip and checks the pieces into which stroked lines are cut. The last group calls
 * the segment intersection directly, with coordinates up to the 32-bit limit.
 */
#include "graphics/path/crossings.h"
#include "tests/graphics/marks.h"

namespace {

// The path is left open and ends with a blank, so that a test can append more points or the clip
// operator directly.
const std::string kTriangle = "newpath 0 0 M 100 0 L 0 100 L ";

// Compares only the last clip call, so earlier ones do not matter, and "none" means that there was
// no call at all. The check for empty text makes sure that the program did not stop with an error.
void expect_last_clips(std::initializer_list<Expectation> cases, const RunSetup& setup = {}) {
  for (const auto& [program, text] : cases) {
    const RunResult result = run_postscript(kShorthand + program, setup);
    EXPECT_EQ(result.text, "") << program;
    const Marks clips = result.calls_of("clip");
    EXPECT_EQ(clips.empty() ? "none" : clips.back(), text) << program;
  }
}

// The operands are a corner and a size: 20 30 99 99 reaches 119,129, and its overlap with 0,0 to
// 50,50 is 20,30,50,50. Rectangles that do not meet become the empty 0,0,0,0, not the absence of a
// clip.
TEST(Clip, MergesRectanglesAndStacksTheRest) {
  expect_last_clips({
      {"initclip", "clip nonzero 0,0,4400,4400"},
      {"clip", "none"},
      {"-9 -9 100 100 rectclip", "clip nonzero -9,-9,91,91"},
      {"0 0 50 50 rectclip 20 30 99 99 rectclip", "clip nonzero 20,30,50,50"},
      {"0 0 5 5 rectclip 20 30 9 9 rectclip", "clip nonzero 0,0,0,0"},
      {kTriangle + "eoclip 1 1 5 5 rectclip", "clip evenodd M0,0 L100,0 L0,100 nonzero 1,1,6,6"},
      {"0 0 9 9 rectclip gsave " + kTriangle + "clip grestore", "clip nonzero 0,0,9,9"},
      // A level that ends with a moveto keeps it, so that the next one starts where it says.
      {kTriangle + "7 7 M clip " + kTriangle + "clip",
       "clip nonzero M0,0 L100,0 L0,100 M7,7 nonzero M0,0 L100,0 L0,100"},
  });
}

// A closing moveto does not spoil a rectangle. A fifth point does, even one that rounds to the
// first corner, and so does a curve through the same corners.
TEST(Clip, KnowsARectangle) {
  expect_last_clips({
      {"0 0 M 0 9 L 9 9 L 9 0 L clip", "clip nonzero 0,0,9,9"},
      {"0 0 9 Box 50 50 M clip", "clip nonzero 0,0,9,9"},
      {"0 0 M 0 9 L 9 9 L 9 0 L 0.001 0 L clip", "clip nonzero M0,0 L0,9 L9,9 L9,0 L0,0"},
      {"0 0 M 0 9 9 9 9 0 curveto clip", "clip nonzero M0,0 C0,9 C9,9 C9,0"},
  });
}

// Rectangles can be repeated 99 times because they merge into one level, whereas the sixteenth
// triangle is refused. In the fourth case the box is 1 + 3 = 4 by 2 + 4 = 6, so the stray line to
// 50,50 is gone after the second clippath.
TEST(Clip, HasFifteenLevelsAndGivesItsPath) {
  expect_results({
      {kShorthand + kTriangle + "15 { clip } repeat", ""},
      {kShorthand + kTriangle + "16 { clip } repeat", "error: limitcheck"},
      {kShorthand + "99 { 0 0 9 9 rectclip } repeat", ""},
      {kShorthand + "1 2 3 4 rectclip clippath 50 50 L clippath pathbbox", "1.0 2.0 4.0 6.0"},
      // The triangle runs against the rectangle, so that the two as one path would have a hole just there.
      {kShorthand + "0 0 500 500 rectclip 0 0 M 0 99 L 99 0 L clip clippath 9 9 xyinfill pathbbox",
       "true 0.0 0.0 99.0 99.0"},
  });
  // A refusal by the device has to surface as a PostScript error.
  expect_results({{"0 0 9 9 rectclip", "error: unregistered"}}, failing_at(DEV_CLIP));
}

// A device that takes only rectangles gets a bare "clip" for a triangle, and gets its rectangle
// back after grestore.
TEST(Clip, SendsOnlyWhatTheDeviceTakes) {
  expect_last_clips(
      {
          {kTriangle + "clip", "clip"},
          {"0 0 9 9 rectclip gsave " + kTriangle + "clip grestore", "clip nonzero 0,0,9,9"},
          {kTriangle + "clip gsave initclip 0 0 9 9 rectclip grestore", "clip"},
      },
      device_with_clip_mode(DEVCLIP_RECT));
  expect_last_clips({{"0 0 9 9 rectclip initclip", "none"}}, device_with_clip_mode(DEVCLIP_NONE));
  // All the control points lie on y = 0, so the flattened curve is a single line from 0,0 to 9,0.
  expect_last_clips({{"0 0 M 3 0 6 0 9 0 curveto 0 9 L clip", "clip nonzero M0,0 L9,0 L0,9"}},
                    device_without(DCAP_CLIP_CURVES));
}

// The two boxes share x from 10 to 20: even-odd leaves that part out and cuts the line in two,
// nonzero keeps it whole. For the diamond, the line at y = 20 only touches the tip and leaves no
// mark. The stairs test lines that run along an edge of the clip.
TEST(ClippedLines, KeepThePiecesInsideEveryLevel) {
  const std::string overlapping = "0 0 20 Box 10 0 20 Box ";
  const std::string diamond = "0 10 M 10 0 L 20 10 L 10 20 L clip newpath ";
  const std::string stairs = "0 0 M 20 0 L 20 10 L 10 10 L 10 20 L 0 20 L clip newpath ";
  expect_marks(
      {
          {"0 0 20 20 rectclip -10 -5 M 30 15 L 50 50 L stroke", {"line 1 M0,0 L20,10"}},
          {"0 0 20 20 rectclip 17 3 M 2 11 L 2 11 L 5 5 M 6 7 L stroke", {"line 1 M17,3 L2,11", "line 1 M5,5 L6,7"}},
          {overlapping + "eoclip newpath -9 5 M 99 5 L stroke", {"line 1 M0,5 L10,5", "line 1 M20,5 L30,5"}},
          {overlapping + "clip newpath -9 5 M 99 5 L stroke", {"line 1 M0,5 L30,5"}},
          {diamond + "-9 10 M 99 10 L -9 20 M 99 20 L 10 99 M 10 -9 L stroke",
           {"line 1 M0,10 L20,10", "line 1 M10,20 L10,0"}},
          {diamond + "12 0 99 99 rectclip -9 10 M 99 10 L stroke", {"line 1 M12,10 L20,10"}},
          {stairs + "-9 10 M 99 10 L 10 -9 M 10 99 L stroke", {"line 1 M0,10 L10,10", "line 1 M10,0 L10,20"}},
          {"0 0 20 20 rectclip -2e9 -2e9 M 2e9 2e9 L stroke", {"line 1 M0,0 L20,20"}},
      },
      device_with_clip_mode(DEVCLIP_NONE));
}

TEST(ClippedLines, MayCrossVeryManyEdges) {
  // Steps of 4 from 0 to 2396 make 600 boxes, each 2 wide with a gap of 2, so a line across them
  // falls into 600 pieces. The slanted line stays between y = 0 and 2 and meets them all as well.
  const std::string comb = "0 4 2396 { 0 2 Box } for clip newpath ";
  const RunSetup setup = device_with_clip_mode(DEVCLIP_RECT);
  EXPECT_EQ(marks_of(comb + "-9 1 M 3000 1 L stroke", setup).size(), 600u);
  EXPECT_EQ(marks_of(comb + "-9 0 M 3000 2 L stroke", setup).size(), 600u);
}

TEST(Segments, IntersectOverTheWholeRange) {
  // From -kMost to kMost is 4294967294, which does not fit in 32 bits, so differences need a wider
  // type.
  constexpr int32_t kMost = INT32_MAX;
  IntPoint point{};
  EXPECT_EQ(IntersectILines({{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, &point), Intersection::kPoint);
  EXPECT_EQ(point, (IntPoint{5, 5}));
  EXPECT_EQ(IntersectILines({{-kMost, -kMost}, {kMost, kMost}}, {{-7, kMost}, {-7, -kMost}}, &point),
            Intersection::kPoint);
  EXPECT_EQ(point, (IntPoint{-7, -7}));
  // Segments on one line that share 5 to 10 overlap. With a gap between 10 and 11, or on parallel
  // lines, there is no intersection.
  EXPECT_EQ(IntersectILines({{0, 0}, {10, 0}}, {{5, 0}, {20, 0}}, &point), Intersection::kOverlap);
  EXPECT_EQ(IntersectILines({{0, 0}, {10, 0}}, {{11, 0}, {20, 0}}, &point), Intersection::kNone);
  EXPECT_EQ(IntersectILines({{0, 0}, {10, 0}}, {{0, 1}, {10, 1}}, &point), Intersection::kNone);
}

}  // namespace
