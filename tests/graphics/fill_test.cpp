/*
 * Runs short PostScript programs and compares the device calls they cause, or the operands and
 * errors they leave, with expected text. Marks are compared in order, so a case fixes how an area
 * is divided into polygons, rows or tiles as well as its shape. The setups take capabilities away
 * from the device or make one kind of call fail, which forces flattened curves, scan lines and
 * error returns.
 */
#include "tests/graphics/marks.h"

namespace {

using testing::Contains;
using testing::SizeIs;

// The outline crosses itself, so the two fill rules differ: the middle is wound twice, which
// nonzero paints and evenodd leaves empty.
const std::string kStar = "0 30 M 100 30 L 20 -40 L 50 70 L 80 -40 L closepath ";

// Sets a pattern of ten units a side; the entries may replace any of its own.
std::string pattern(const std::string& procedure, const std::string& entries = "") {
  // While forall runs, the stack holds dictionary, key, value. 2 index copies the dictionary and 3
  // 1 roll puts the copy below the pair, so put uses up the copy and the original stays for
  // makepattern.
  return "<< /PatternType 1 /PaintType 1 /BBox [0 0 10 10] /PaintProc { pop " + procedure + " } >> << " + entries +
         " >> { 2 index 3 1 roll put } forall matrix makepattern setpattern ";
}

const std::string kDot = "0 0 M 1 0 L stroke";

TEST(Fill, SendsOnePolygonAndClearsThePath) {
  expect_marks({
      {"fill", {}},
      {kStar + "eofill fill", {"polygon evenodd M0,30 L100,30 L20,-40 L50,70 L80,-40 L0,30"}},
      {"0 0 M 0 9 9 9 9 0 curveto fill", {"polygon nonzero M0,0 C0,9 C9,9 C9,0"}},
      {"gsave nulldevice 0 0 9 Box fill { currentpoint } stopped not { 1 } if grestore", {}},
  });
  expect_marks({{"0 0 M 3 0 6 0 9 0 curveto 9 0 L 0 9 L fill", {"polygon nonzero M0,0 L9,0 L0,9 L0,0"}}},
               device_without(DCAP_POLY_CURVES));
  // A refused polygon must leave the path; 1 2 is the corner to which the closed square returned.
  expect_results({{kShorthand + "1 2 9 Box { fill } stopped currentpoint", "true 1.0 2.0"}}, failing_at(DEV_POLYGON));
}

TEST(Fill, RescalesMarksButNotTheClip) {
  // Here x is halved for marks: 600 becomes 300 and 2e9 becomes 1000000000, while the clip keeps
  // 600.
  const RunSetup narrow{.capabilities = [](DevCaps& caps) { caps.x_resolution = 200; }};
  const RunResult result = run_postscript(kShorthand + "0 0 600 600 rectclip", narrow);
  EXPECT_EQ(result.calls_of("clip"), Marks{"clip nonzero 0,0,600,600"});
  expect_marks({{"600 600 M 2e9 0 L gsave fill grestore stroke",
                 {"polygon nonzero M300,600 L1000000000,0", "line 1 M300,600 L1000000000,0"}}},
               narrow);
}

TEST(ScanLines, StandInForAMissingRuleOnlyWhereItMatters) {
  const RunSetup setup = device_without(DCAP_EVENODD | DCAP_NONZERO);
  // Squares that share just an edge, and a plain triangle, cover the same area under both rules
  // and stay polygons. Overlaps become rows: at y 1 the squares from 0 to 2 and from 1 to 3 leave
  // the middle unit out under evenodd.
  expect_marks(
      {
          {"0 0 2 Box 2 0 2 Box eofill", {"polygon evenodd M0,0 L2,0 L2,2 L0,2 L0,0 M2,0 L4,0 L4,2 L2,2 L2,0"}},
          {"0 0 M 9 0 L 0 9 L closepath fill", {"polygon nonzero M0,0 L9,0 L0,9 L0,0"}},
          {"0 0 3 Box 0 0 3 Box fill", {"line 1 M0,2 L3,2", "line 1 M0,1 L3,1"}},
          {"0 0 2 Box 1 0 2 Box eofill", {"line 1 M0,1 L1,1", "line 1 M2,1 L3,1"}},
      },
      setup);
  EXPECT_THAT(marks_of(kStar + "fill", setup), Contains("line 1 M30,0 L69,0"));
  EXPECT_THAT(marks_of(kStar + "eofill", setup), Contains("line 1 M30,0 L35,0"));
}

TEST(ScanLines, StandInForAClipThatTheDeviceLacks) {
  const RunSetup setup = device_with_clip_mode(DEVCLIP_RECT);
  const std::string clip = "0 0 M 4 0 L 0 4 L clip newpath ";
  // The slanted side is x + y = 4, so row y ends at 4 - y.
  const Marks rows{"line 1 M0,3 L1,3", "line 1 M0,2 L2,2", "line 1 M0,1 L3,1"};
  expect_marks(
      {
          {clip + "-9 -9 99 99 rectfill", rows},
          {clip + "-1e30 -1e30 2e30 2e30 rectfill", rows},
          // The outline passes through a vertex on one side and along an edge on the other.
          {clip + "0 0 M 3 0 L 3 1 L 2 1 L 2 2 L 0 2 L -1 1 L fill", {"line 1 M0,1 L2,1"}},
      },
      setup);
  expect_results({{kShorthand + clip + "0 0 9 9 rectfill", "error: unregistered"}}, failing_at(DEV_POLYLINE, setup));
}

TEST(Patterns, AreTiledByTheirBoxFromThePathsCorner) {
  // In the scaled case the area starts at 9,9 and is 13.5 high. The box corner 2,2 goes to that
  // start, so the pattern's origin falls on 7,7 and a second row follows ten units on.
  expect_marks({
      {pattern(kDot) + "0 0 25 5 rectfill", {"line 1 M0,0 L1,0", "line 1 M10,0 L11,0", "line 1 M20,0 L21,0"}},
      {pattern(kDot, "/BBox [2 2 12 12] /XStep 99") + "9 9 scale 1 1 0.5 1.5 rectfill",
       {"line 1 M7,7 L8,7", "line 1 M7,17 L8,17"}},
      {"[/Pattern /DeviceCMYK] setcolorspace 1 0 0 0 " + pattern(kDot, "/PaintType 2") + "0 0 5 5 rectfill",
       {"line 1 255,0,0,0 M0,0 L1,0"}},
      {"[/Pattern] setcolorspace 0 0 9 Box fill 0 setgray fill", {}},
      {pattern(kDot) + "nulldevice 0 0 5 5 rectfill", {}},
  });
}

TEST(Patterns, StayInsideTheClipInForce) {
  const Marks calls =
      run_postscript(kShorthand + pattern(kDot) + "0 0 M 9 0 L 0 9 L clip newpath 1 1 5 Box eofill").calls;
  const auto mark = std::ranges::find_if(calls, [](const std::string& call) { return call.starts_with("line"); });
  ASSERT_NE(mark, calls.end());
  // The filled path is a second clip level, with the rule of eofill, and it must be in force
  // before the first tile is drawn.
  EXPECT_EQ(mark[-1], "clip nonzero M0,0 L9,0 L0,9 evenodd 1,1,6,6");
  EXPECT_EQ(calls.back(), "clip nonzero M0,0 L9,0 L0,9");
}

TEST(Patterns, CostNoMoreThanWhatShows) {
  // The area would take 200000 tiles a side. Two a side overlap the clip from 100 to 115, and the
  // expected four include neighbours beyond it.
  const Marks marks = marks_of(pattern(kDot) + "100 100 15 15 rectclip -1e6 -1e6 2e6 2e6 rectfill");
  EXPECT_THAT(marks, SizeIs(4 * 4));
  EXPECT_THAT(marks, Contains("line 1 M110,100 L111,100"));
}

TEST(Patterns, LeaveTheGraphicsStateAsItWasWhenTheyFail) {
  const auto failure = [](const std::string& setting) {
    // The last two numbers test the stack: a gsave left over by the failed fill would be what
    // grestore removes, and the final width would be 3.0 instead of 2.0.
    return kShorthand + setting + "2 setlinewidth gsave 3 setlinewidth 0 0 30 Box { fill } stopped " +
           "$error /errorname get currentlinewidth grestore currentlinewidth";
  };
  expect_results({
      {failure(pattern("", "/BBox [0 0 /ten 10]")), "true /typecheck 3.0 2.0"},
      {failure(pattern("", "/BBox [0 0 0 0]")), "true /rangecheck 3.0 2.0"},
      {failure(pattern("", "/PaintProc 7")), "true /typecheck 3.0 2.0"},
      {failure(pattern("gsave gsave nosuchname")), "true /undefined 3.0 2.0"},
      {failure("<< /PaintType 1 >> setpattern "), "true /unregistered 3.0 2.0"},
      {failure("<< /PaintType 1 >> matrix makepattern setpattern "), "true /undefined 3.0 2.0"},
  });
}

TEST(Painting, SurvivesWhatTheDocumentsProceduresDo) {
  // These run while a painting operator is at work and change the path, colour or graphics stack
  // under it. Empty text means no error and no stray operand.
  for (const std::string mischief :
       {"newpath", "grestoreall", "gsave", "0 setgray 1 1 M 99 { 1 2 rlineto } repeat", "initgraphics"}) {
    const std::string transfer = "{ " + mischief + " } settransfer gsave ";
    expect_results({
        {kShorthand + transfer + "0 0 9 Box fill 0 0 9 Box stroke 0 0 9 Box strokepath", ""},
        {kShorthand + pattern(mischief) + "gsave 0 0 25 25 rectfill 0 0 25 Box fill", ""},
    });
  }
}

TEST(Rectangles, ComeInThreeFormsAndLeaveThePathAlone) {
  const std::string two = " M0,0 L9,0 L9,5 L0,5 L0,0 M20,20 L21,20 L21,22 L20,22 L20,20";
  // The matrix operand of rectstroke widens its own line to 2; the next stroke is back at 1.
  expect_marks({
      {"7 7 M 0 0 9 5 rectfill 8 8 L stroke", {"polygon nonzero M0,0 L9,0 L9,5 L0,5 L0,0", "line 1 M7,7 L8,8"}},
      {"[0 0 9 5 20 20 1 2] rectstroke", {"line 1" + two}},
      {"<95200008 0000 0000 0009 0005 0014 0014 0001 0002> rectfill", {"polygon nonzero" + two}},
      {"[0 0 9 5 20 20 1 2] [2 0 0 2 0 0] rectstroke 0 0 M 1 1 L stroke", {"line 2" + two, "line 1 M0,0 L1,1"}},
      {"7 7 M 8 8 L 0 0 9 9 rectclip stroke", {}},
  });
  expect_results({
      {"[0 0 10] rectfill", "error: rangecheck"},
      {"(text) rectfill", "error: rangecheck"},
      {"<95200004 0000> rectclip", "error: unregistered"},
      {"[0 0 9 /a] { rectfill } stopped", "[0 0 9 /a] true"},
      {"0 9 9 rectstroke", "error: stackunderflow"},
  });
}

TEST(Pages, AreShownErasedAndReset) {
  // showpage erases after showing, copypage does not, and a /#copies that is a string counts as
  // one.
  EXPECT_EQ(run_postscript("/#copies 3 def showpage /#copies (x) def copypage erasepage").calls_of("page"),
            (Marks{"page show 3", "page erase", "page show 1", "page erase"}));
  EXPECT_THAT(run_postscript("nulldevice showpage").calls_of("page"), SizeIs(0));
  expect_results({
      {"5 setlinewidth showpage currentlinewidth", "1.0"},
      {"nulldevice matrix currentmatrix", "[1.0 0.0 0.0 1.0 0.0 0.0]"},
  });
  expect_results({{"showpage", "error: unregistered"}}, failing_at(DEV_PAGE));
}

}  // namespace
