/*
 * Strokes paths and compares the device calls that result, for plain lines, dashes, wide lines and
 * strokepath. The capabilities that a test grants decide the route: a device that can do the work
 * gets a polyline with its width and dash, and otherwise the stroke arrives as separate dashes,
 * polygons or scan lines. Device callbacks look into the records or refuse them, which shows how
 * far a stroke goes on after an error. Callbacks without captures keep their state in static
 * variables, which are set back before each program.
 */
#include "tests/graphics/marks.h"

namespace {

using testing::Contains;
using testing::SizeIs;
using testing::StartsWith;

// Anything wider than one unit now has to arrive as polygons, which makes caps and joins visible.
const RunSetup kThinLinesOnly{.capabilities = [](DevCaps& caps) { caps.line_width_limit = 1; }};

TEST(Stroke, TakesItsWidthFromBothAxes) {
  // The path is built before the matrix changes, so scaling and rotating affect the width and
  // leave the points alone.
  const std::string line = "0 0 M 9 0 L ";
  // A scale of 2 and 4 turns a width of 10 into 20 and 40, and the mean of 30 is used; the sign is
  // dropped. The second stroke in the first case draws nothing, because the first has used up the
  // path.
  expect_marks({
      {line + "0 setlinewidth stroke stroke", {"line 1 M0,0 L9,0"}},
      {line + "2 4 scale -10 setlinewidth stroke", {"line 30 M0,0 L9,0"}},
      {line + "45 rotate 40.5 setlinewidth stroke", {"line 40 M0,0 L9,0"}},
      {"0 0 M 0 9 9 9 9 0 curveto 400 setlinewidth stroke", {"line 400 M0,0 C0,9 C9,9 C9,0"}},
      {line + "500 setlinewidth stroke", {"polygon evenodd M0,-250 L0,250 L9,250 L9,-250 L0,-250"}},
  });
}

TEST(Dashes, AreWalkedAlongEachSubpath) {
  const std::string line = " setdash 0 0 M 30 0 L stroke";
  // An offset of 12 lies in the gap of the 15-unit cycle with 3 left, so dashes start at 3 and 18.
  // The sign of the offset is ignored: wrapped into the cycle, -12 would be 3 and the line would
  // begin with a dash.
  const Marks late{"line 1 M3,0 L13,0", "line 1 M18,0 L28,0"};
  // In the case with a corner, the dash of 8 uses 5 before the corner and 3 after it, and the gap
  // of 4 ends at 5,7. The subpath at 50,50 starts the pattern afresh, and the lone moveto at its
  // end leaves no mark.
  expect_marks({
      {"[10 5] 12" + line, late},
      {"[10 5] -12" + line, late},
      {"[10 5] 15000012" + line, late},
      {"[10] 10" + line, {"line 1 M10,0 L20,0"}},
      {"[0 12] 0" + line, {"line 1 M12,0", "line 1 M24,0"}},
      {"1 setlinecap [0 12] 0" + line, {"line 1 M12,0 L12,0", "line 1 M24,0 L24,0"}},
      {"[8 4] 0 setdash 0 0 M 5 0 L 5 9 L 50 50 M 50 53 L 70 70 M stroke",
       {"line 1 M0,0 L5,0 L5,3", "line 1 M5,7 L5,9", "line 1 M50,50 L50,53"}},
      {"0 0 M 30 0 L 45 rotate [20.5 99] 0 setdash stroke", {"line 1 M0,0 L20,0"}},
  });
}

TEST(Dashes, GoToADeviceThatTakesThem) {
  Dash sent;
  const RunSetup setup{.capabilities = [](DevCaps& caps) { caps.dash_limit = 2; },
                       .device =
                           [&](int code, void* record) {
                             // This holds the dash of the latest polyline. A count of 0 therefore
                             // tells that the line came already cut up.
                             if (code == DEV_POLYLINE) sent = static_cast<PolyLine*>(record)->dash;
                             return std::nullopt;
                           }};
  EXPECT_THAT(marks_of("0 0 M 99 0 L 2 2 scale [3 4] 1 setdash stroke", setup), SizeIs(1));
  // The scale of 2 applies to the lengths and to the offset: 3, 4 and 1 arrive as 6, 8 and 2.
  EXPECT_EQ(std::tuple(sent.count, sent.lengths[0], sent.lengths[1], sent.offset), std::tuple(2, 6, 8, 2));
  // Three lengths exceed the limit of 2, so the dashes are walked: 0 to 30 and 60 to 90 are drawn
  // on a line of 99.
  EXPECT_THAT(marks_of("0 0 M 99 0 L [30 30 30] 0 setdash stroke", setup), SizeIs(2));
  EXPECT_EQ(sent.count, 0);
}

TEST(Dashes, AlwaysComeToAnEnd) {
  // Dashes too short to tell apart, or scaled to nothing, give way to a solid line. An offset as
  // large as 1e30 has the effect of 0.
  expect_marks({
      {"[1e-9] 0 setdash 0 0 M 5000 0 L stroke", {"line 1 M0,0 L5000,0"}},
      {"[5] 0 setdash 0 0 M 50 0 L 0 0 scale stroke", {"line 1 M0,0 L50,0"}},
      {"[4] 1e30 setdash 0 0 M 6 0 L stroke", {"line 1 M0,0 L4,0"}},
  });
  // Walking this line dash by dash would take two billion of them.
  EXPECT_LE(marks_of("[1] 0 setdash -2e9 1e9 M 2e9 1e9 L stroke").size(), 1u);
  // What is passed over keeps its phase.
  const Marks marks = marks_of("[60 40] 0 setdash -2e9 7 M 2e9 7 L stroke");
  EXPECT_LT(marks.size(), 2000u);
  // The line starts at a multiple of the 100-unit cycle, so a dash has to begin at 100 however
  // much was skipped before it.
  EXPECT_THAT(marks, Contains("line 1 M100,7 L160,7"));
}

TEST(WideLines, GetTheirCapsAndJoins) {
  // Half the width is 10. Each segment becomes a polygon of its own, and the join belongs to the
  // segment that leads into the corner: 210,90 is the tip of the miter, which the bevel below
  // replaces by 210,100 and 200,90.
  const std::string corner = "20 setlinewidth 100 100 M 200 100 L 200 200 L stroke";
  expect_marks(
      {
          {corner,
           {"polygon evenodd M100,90 L100,110 L200,110 L210,90 L200,90 L100,90",
            "polygon evenodd M210,100 L210,90 L190,100 L190,200 L210,200 L210,100"}},
          {"2 setlinejoin 2 setlinecap " + corner,
           {"polygon evenodd M100,90 L90,90 L90,110 L100,110 L200,110 L210,100 L200,90 L100,90",
            "polygon evenodd M210,100 L200,90 L190,100 L190,200 L190,210 L210,210 L210,200 L210,100"}},
          {"4 setlinewidth 1 setlinecap 9 9 M 9 9 L stroke",
           {"polygon evenodd M9,7 L7,8 L7,10 L9,11 L9,11 L10,10 L10,8 L9,7 L9,7"}},
          {"4 setlinewidth [0 9] 0 setdash 0 0 M 99 0 L stroke", {}},
      },
      kThinLinesOnly);
  // A closed path has no caps. The point 90,90 is the join between the last side and the first.
  EXPECT_EQ(marks_of("20 setlinewidth 100 100 100 Box stroke", kThinLinesOnly).at(0),
            "polygon evenodd M100,90 L90,90 L100,110 L200,110 L210,90 L200,90 L100,90");
}

TEST(WideLines, BevelBeyondTheMiterLimit) {
  // The lines meet at about 10 degrees, where the miter is 1 / sin(5°), or about 11.5 times the
  // line width. A limit of 10 thus cuts it to a bevel, while 12 lets it reach 1114.
  const std::string ten_degrees = " setmiterlimit 20 setlinewidth 0 100 M 1000 100 L 0 276 L stroke";
  EXPECT_EQ(marks_of("10" + ten_degrees, kThinLinesOnly).at(0),
            "polygon evenodd M0,90 L0,110 L1000,110 L1001,109 L1000,90 L0,90");
  EXPECT_EQ(marks_of("12" + ten_degrees, kThinLinesOnly).at(0),
            "polygon evenodd M0,90 L0,110 L1000,110 L1114,90 L1000,90 L0,90");
}

TEST(WideLines, StandInForWhatTheDeviceLacks) {
  const std::string wide = "4 setlinewidth 10 10 M 20 10 L ";
  EXPECT_THAT(marks_of(wide + "stroke", device_without(DCAP_BUTT_CAP)).at(0), StartsWith("polygon"));
  // A missing join matters only where two segments meet, so the single line still goes out as a
  // line and the one with a corner below becomes a polygon.
  EXPECT_THAT(marks_of(wide + "stroke", device_without(DCAP_MITER_JOIN)).at(0), StartsWith("line 4"));
  EXPECT_THAT(marks_of(wide + "9 0 L stroke", device_without(DCAP_MITER_JOIN)).at(0), StartsWith("polygon"));
  expect_marks({{"0 0 15 99 rectclip " + wide + "stroke",
                 {"line 1 M10,11 L15,11", "line 1 M10,10 L15,10", "line 1 M10,9 L15,9"}},
                {"0 0 9 2 rectclip 1e30 setlinewidth 1 1 M 5 1 L stroke", {"line 1 M1,1 L5,1"}}},
               device_with_clip_mode(DEVCLIP_NONE));
}

TEST(Stroke, ReportsAFailingDevice) {
  // A whole line that fails keeps the path. A failing dash or clipped piece lets the stroke go on, and its error is
  // raised after it.
  const std::string stroke = "0 0 M 30 0 L { stroke } stopped $error /errorname get { currentpoint } stopped";
  const struct {
    std::string setting;
    DevClipMode mode;
    std::string result;
  } cases[] = {
      {"", DEVCLIP_PATH, "true /unregistered 30.0 0.0 false"},
      {"", DEVCLIP_NONE, "true /unregistered true"},
      {"[5] 0 setdash ", DEVCLIP_PATH, "true /unregistered true"},
      {"[5] 0 setdash ", DEVCLIP_NONE, "true /unregistered true"},
  };
  for (const auto& [setting, mode, result] : cases) {
    expect_results({{kShorthand + "-9 -9 99 99 rectclip " + setting + stroke, result}},
                   failing_at(DEV_POLYLINE, device_with_clip_mode(mode)));
  }
}

TEST(Stroke, PassesOverAFailingPiece) {
  // The device refuses the first line and notes where each of the others starts.
  static std::vector<std::pair<int, int>> drawn;
  static bool has_refused;
  const auto refuse_first = [](int code, void* record) -> std::optional<int> {
    if (code != DEV_POLYLINE) return std::nullopt;
    // The exchange returns the old value, so the first polyline finds false and is refused, and
    // the ones after it find true.
    if (!std::exchange(has_refused, true)) return 1;
    const IntPoint start = static_cast<PolyLine*>(record)->outline.points[0];
    drawn.emplace_back(start.x, start.y);
    return std::nullopt;
  };
  const std::string stroke = " { stroke } stopped $error /errorname get";
  const struct {
    std::string program;
    DevClipMode mode;
    std::vector<std::pair<int, int>> drawn;
  } cases[] = {
      // The first dash fails: the rest of its subpath is left, the next subpath is walked.
      {"[10 5] 0 setdash 0 10 M 30 10 L 0 20 M 30 20 L", DEVCLIP_PATH, {{0, 20}, {15, 20}}},
      // The first piece that the clip leaves fails, the next is drawn.
      {"0 -2 5 Box 20 -2 5 Box clip newpath 0 0 M 30 0 L", DEVCLIP_NONE, {{20, 0}}},
  };
  for (const auto& [program, mode, expected] : cases) {
    RunSetup setup = device_with_clip_mode(mode);
    setup.device = refuse_first;
    // Both variables are static and still hold what the case before has left.
    drawn.clear();
    has_refused = false;
    expect_results({{kShorthand + program + stroke, "true /unregistered"}}, setup);
    EXPECT_EQ(drawn, expected) << program;
  }
}

TEST(StrokePath, GivesWhatAStrokeWouldCover) {
  // The two dashes come as one path, filled in a single polygon call. At the thin default width
  // strokepath gives the flattened line itself, and an empty path stays empty.
  expect_marks({
      {"4 setlinewidth [10 10] 0 setdash 0 9 M 25 9 L strokepath fill",
       {"polygon nonzero M0,7 L0,11 L10,11 L10,7 L0,7 M20,7 L20,11 L25,11 L25,7 L20,7"}},
      {"0 0 M 3 0 6 0 9 0 curveto strokepath stroke", {"line 1 M0,0 L9,0"}},
      {"strokepath fill", {}},
  });
}

TEST(Emulation, CanBeCancelledWithoutOutput) {
  static bool has_started;
  // Polling must not cancel before the page call, or the setup itself would end the program. The
  // function has no captures, so the flag has to be static.
  const RunSetup setup{.settings = [](PsContext& context) { context.poll_proc = [] { return int{has_started}; }; },
                       .capabilities = [](DevCaps& caps) { caps.flags &= ~DCAP_EVENODD; },
                       .device =
                           [](int code, void*) {
                             has_started |= code == DEV_PAGE;
                             return std::nullopt;
                           }};
  for (const std::string work : {"[1] 0 setdash 0 0 M 2e9 2e9 L stroke", "0 0 2e9 Box 0 0 2e9 Box eofill",
                                 "<< /PaintType 1 /BBox [0 0 1 1] /PaintProc { pop } >> matrix makepattern "
                                 "setpattern 0 0 2e9 Box fill"}) {
    has_started = false;
    // After nulldevice the work makes no output, so it has to poll by itself in order to be
    // stopped. Even-odd is taken from the device so that eofill is emulated too.
    EXPECT_EQ(run_postscript(kShorthand + "0 0 2e9 2e9 rectclip erasepage nulldevice " + work, setup).text,
              "cancelled");
  }
}

}  // namespace
