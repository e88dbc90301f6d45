/*
 * Runs short PostScript programs through an import and compares the calls that reach a recording
 * writer. TestHost::draw imports one program and gives back, in order, the recorded calls whose
 * names it is asked for, so an expectation checks both values and sequence. TestHost::calls reads
 * the latest import's recording again and therefore has to follow the draw it belongs to. One test
 * calls send_converted directly. Writer coordinates run from -32768 to 32767, and many cases check
 * what becomes of geometry outside them.
 */
#include "filter/device_paths.h"
#include "tests/filter/test_host.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

// A run starts at the point where the last one ended, so 10,0 and 13,3 are sent twice. In the
// fill, closepath ends the last run on the figure's first point.
TEST(Paths, GoOutAsRunsOfLinesAndCurves) {
  TestHost host;
  const std::string path = "0 0 moveto 10 0 lineto 11 1 12 2 13 3 curveto 5 9 lineto ";
  EXPECT_THAT(host.draw("1 0 0 setrgbcolor " + path + "closepath eofill",
                        {"FillColour", "BeginFigure", "FillRule", "NewRegion", "Polyline", "PolyBezier", "EndFigure"}),
              ElementsAre("FillColour 0/255/255/0", "BeginFigure", "FillRule 0", "NewRegion", "Polyline 0,0 10,0",
                          "PolyBezier 10,0 11,1 12,2 13,3", "Polyline 13,3 5,9 0,0", "EndFigure"));
  // A stroke opens no region, not even for its second subpath. The first LineCap 0 and LineJoin 0
  // belong to the opening of the picture, before the program sets its own.
  EXPECT_THAT(host.draw("7 setlinewidth 1 setlinecap 2 setlinejoin " + path + "20 20 moveto 21 21 lineto stroke",
                        {"LineWidth", "LineCap", "LineJoin", "NewRegion", "Polyline"}),
              ElementsAre("LineCap 0", "LineJoin 0", "LineWidth 7", "LineCap 1", "LineJoin 2", "Polyline 0,0 10,0",
                          "Polyline 13,3 5,9", "Polyline 20,20 21,21"));
}

TEST(Paths, LongRunsAreSplitWithoutAGap) {
  TestHost host;
  // The path has 32769 points and a run holds at most 32767. The first run ends with the loop at
  // 32766, which is the point 0,66; the second repeats that point before the two that remain.
  const Lines lines = host.draw("0 0 moveto 1 1 32768 { dup 2 mod exch 100 mod lineto } for stroke", {"Polyline"});
  EXPECT_THAT(lines, ElementsAre(testing::EndsWith(" 1,65 0,66"), "Polyline 0,66 1,67 0,68"));
  // A run of curves holds 3n + 1 points, so 10922 curves fill its 32767 exactly and the last one
  // goes out alone.
  const Lines curves = host.draw("0 0 moveto 10923 { 1 9 2 9 3 3 curveto } repeat stroke", {"PolyBezier"});
  EXPECT_THAT(curves, ElementsAre(StartsWith("PolyBezier 0,0 1,9"), "PolyBezier 3,3 1,9 2,9 3,3"));
}

// Sending long runs reports their work as it goes, so the host is asked whether to go on between the runs of one
// figure, and not only at the next call of the device.
TEST(Paths, LongRunsAskTheHostBetweenThem) {
  TestHost host;
  // The question is written into the recording itself, which gives it a place among the writer's
  // calls.
  host.wants_to_cancel = [&] {
    host.recording.calls.emplace_back("Asked");
    return false;
  };
  const Lines calls = host.draw("0 0 moveto 1 1 131068 { dup 2 mod exch 100 mod lineto } for fill",
                                {"BeginFigure", "EndFigure", "Polyline", "Asked"});
  const auto figure = std::ranges::find(calls, "BeginFigure");
  ASSERT_NE(figure, calls.end());
  const auto asked = std::find(figure, calls.end(), "Asked");
  ASSERT_NE(asked, calls.end());
  EXPECT_LT(asked, std::find(figure, calls.end(), "EndFigure"));
  EXPECT_TRUE(asked[-1].starts_with("Polyline") && asked[1].starts_with("Polyline"));
}

TEST(Paths, FarGeometryIsCutAtTheWritersRange) {
  TestHost host;
  // The lines are cut where they meet x = 32767, at y = 400000 * 0.032767 = 13107 going out and at
  // 13204 coming back. The corner lies outside, so the stroke falls into two runs.
  EXPECT_THAT(host.draw("0 0 moveto 1000000 400000 lineto 0 100 lineto stroke", {"Polyline"}),
              ElementsAre("Polyline 0,0 32767,13107", "Polyline 32767,13204 0,100"));
  EXPECT_THAT(host.draw("0 0 moveto 1e6 0 lineto 1e6 9 lineto 0 9 lineto closepath stroke", {"Polyline"}),
              ElementsAre("Polyline 32767,9 0,9 0,0", "Polyline 0,0 32767,0"));
  // In sixteen bits 65536 would wrap round to 0 and put this rectangle on the page.
  EXPECT_THAT(host.draw("65536 65536 9 9 rectfill", {"Polyline"}), IsEmpty());
  EXPECT_THAT(host.draw("-1e6 5 2e6 1e9 rectclip", {"ClipRectangle"}), Contains("ClipRectangle -32768,4 32767,32767"));
}

// Wherever the point lies among the others, which the conversion takes eight, four, two or one at a time.
TEST(Paths, PointsBeyondTheWritersRangeAreNeverSent) {
  // Outside an import there is no writer, so anything sent here would not return.
  for (size_t size = 1; size <= 14; ++size) {
    for (size_t beyond = 0; beyond < size; ++beyond) {
      // The first point is a unit too far in x and the second a unit too low in y. INT32_MIN has
      // no positive counterpart in an int32_t, which would mislead a test made on absolute values.
      for (const IntPoint far : {IntPoint{32768, 5}, IntPoint{5, -32769}, IntPoint{INT32_MIN, 0}}) {
        std::vector<IntPoint> points(size, IntPoint{9, -9});
        std::vector<PathKind> kinds(size, PATH_LINETO);
        kinds[0] = PATH_MOVETO;
        points[beyond] = far;
        for (const PathUse use : {PathUse::kStroke, PathUse::kArea}) {
          EXPECT_FALSE(send_converted(points, kinds, use)) << size << " " << beyond;
        }
      }
    }
  }
}

// Areas that come again take their runs from the first of their kind; each is still sent with its own points and runs.
TEST(Paths, AreasThatRecurAreSentAsAlone) {
  TestHost host;
  // The first two take the same room for their runs.
  const std::vector<std::string> shapes{"0 0 moveto 9 0 lineto 9 9 lineto 1 2 3 4 5 6 curveto 7 8 9 10 11 12 curveto",
                                        "0 0 moveto 1 0 lineto 2 0 lineto 3 1 lineto 4 2 lineto 5 6 7 8 9 9 curveto",
                                        "5 5 moveto 9 0 lineto 1 2 3 4 5 6 curveto 7 7 lineto",
                                        "0 0 moveto 9 0 lineto 1 2 3 4 5 6 curveto 0 0 moveto 3 3 lineto 4 0 lineto"};
  std::string all;
  Lines alone;
  for (size_t round = 0; round < 3; ++round) {
    for (size_t i = 0; i < shapes.size(); ++i) {
      const std::string fill = shapes[(i + round) % shapes.size()] + " closepath fill ";
      const Lines lines = host.draw(fill, {"Polyline", "PolyBezier", "NewRegion"});
      alone.insert(alone.end(), lines.begin(), lines.end());
      all += fill;
    }
  }
  // Twelve fills in one import must give what the twelve imports of a single fill gave, where
  // there was no earlier area to take runs from.
  EXPECT_EQ(host.draw(all, {"Polyline", "PolyBezier", "NewRegion"}), alone);
}

// Either end of the range goes out as it is, and a point a unit beyond it has the area cut, wherever it lies among the
// points.
TEST(Paths, AreasAreCutFromTheFirstUnitBeyondTheRange) {
  TestHost host;
  // A cut area stays one run. In the third case the point 32768,0 is replaced by 32767,0 three
  // times, while the first case keeps its points and only gains the closing one.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"-32768 0 moveto 32767 0 lineto 32767 9 lineto", "Polyline -32768,0 32767,0 32767,9 -32768,0"},
      {"32768 0 moveto 0 9 lineto 0 0 lineto", "Polyline 32767,0 32767,0 0,9 0,0 32767,0 32767,0 32767,0"},
      {"0 0 moveto 32768 0 lineto 0 9 lineto", "Polyline 0,0 32767,0 32767,0 32767,0 0,9 0,0 0,0"},
      {"0 0 moveto 0 9 lineto 9 -32769 lineto", "Polyline 0,0 0,9 9,-32768 9,-32768 9,-32768 0,0 0,0"},
      {"0 0 moveto 9 9 lineto 0 9 lineto -32769 0 lineto", "Polyline 0,0 9,9 0,9 -32768,0 -32768,0 -32768,0 0,0 0,0"},
  };
  for (const auto& [drawing, sent] : cases) {
    EXPECT_THAT(host.draw(drawing + " closepath fill", {"Polyline"}), ElementsAre(sent)) << drawing;
  }
}

TEST(Clips, UseTheRectangleOrRegions) {
  TestHost host;
  const auto last_clip = [&](const std::string& program) {
    Lines calls = host.draw("/triangle { newpath 0 0 moveto 90 0 lineto 0 exch lineto closepath } def " + program,
                            {"ClipIndicator", "ClipRectangle", "BeginClipRegion", "FillRule"});
    // Keeps what follows the last ClipIndicator 0, which is the clip finally in force. If there is
    // none, the base of rend() is the beginning and nothing is dropped.
    calls.erase(calls.begin(), std::find(calls.rbegin(), calls.rend(), "ClipIndicator 0").base());
    return calls;
  };
  EXPECT_THAT(last_clip("10 20 290 380 rectclip"), ElementsAre("ClipRectangle 9,19 301,401", "ClipIndicator 1"));
  EXPECT_THAT(last_clip("90 triangle clip 80 triangle eoclip"),
              ElementsAre("BeginClipRegion 1", "FillRule 1", "BeginClipRegion 2", "FillRule 0"));
  EXPECT_THAT(host.calls({"ClipRegionIndicator"}), Contains("ClipRegionIndicator 2 2"));

  // No level is simply lost when the ten regions run out.
  const Lines crowded = last_clip("5 5 99 99 rectclip 90 -5 40 { triangle clip } for");
  // The loop makes eleven triangles. Ten take a region with two calls each, and the rectangle with
  // its indicator brings the total to 22. The rectangle's edge at 41 comes from the last triangle,
  // 40 high, so that level still counts.
  ASSERT_THAT(crowded, SizeIs(22));
  EXPECT_THAT(Lines(crowded.end() - 2, crowded.end()), ElementsAre("ClipRectangle 4,4 91,41", "ClipIndicator 1"));
}

TEST(Images, EachKindGetsItsColoursAndCells) {
  TestHost host;
  const auto image = [&](const std::string& program) {
    return host.draw("8 2 scale " + program, {"FillColour", "AuxColour", "BeginBitmap", "CellArray", "EndBitmap"});
  };
  // In the cells of a mask a cleared bit is painted, so f0 is sent as 0f, and rows are filled up
  // to four bytes with ones, which paint nothing.
  EXPECT_THAT(image("0 1 1 setrgbcolor 8 2 true matrix <f00f> imagemask"),
              ElementsAre("FillColour 255/0/0/0", "BeginBitmap 0,0 64,4 64,0 8 2 -32768 1",
                          "CellArray 0,0 64,4 64,0 8 2 0ffffffff0ffffff", "EndBitmap"));
  EXPECT_THAT(image("8 1 1 matrix <f0> image"),
              ElementsAre("FillColour 255/255/255/255", "AuxColour 0/0/0/0", "BeginBitmap 0,0 64,2 64,0 8 1 -32768 0",
                          "CellArray 0,0 64,2 64,0 8 1 f0000000", "EndBitmap"));
  EXPECT_THAT(
      image("1 2 8 matrix <ff0000 0000ff> false 3 colorimage"),
      ElementsAre("BeginBitmap 0,0 8,4 8,0 1 2 -24 0", "CellArray 0,0 8,4 8,0 1 2 ff0000000000ff00", "EndBitmap"));
}

TEST(Images, GoOutInBands) {
  TestHost host;
  EXPECT_THAT(
      host.draw("1000 12 8 matrix (a) image", {"CellArray"}),
      ElementsAre(StartsWith("CellArray 0,0 1000,5 1000,0 1000 5 "), StartsWith("CellArray 0,5 1000,10 1000,5 1000 5 "),
                  StartsWith("CellArray 0,10 1000,12 1000,10 1000 2 ")));
}

TEST(Images, BeyondSixteenBitsAreCroppedOrDrawnAsPolygons) {
  TestHost host;
  // The mask reaches from -65536 to 65536 in x. Column 64 of the middle row starts at -65536 + 64
  // * 1024 = 0, and that one cell is all that is sent.
  EXPECT_THAT(host.draw("-65536 -1024 translate 1024 1024 scale 128 3 true matrix"
                        "<00000000000000000000000000000000 0000000000000000a5ff000000000000> imagemask",
                        {"CellArray"}),
              ElementsAre("CellArray 0,0 1024,1024 1024,0 1 1 5affffff"));
  EXPECT_THAT(host.draw("1e5 0 translate 1 1 8 matrix (a) image", {"BeginBitmap", "BeginFigure"}), IsEmpty());
  // The image is only 70000 / 256, about 273, units wide, but its columns are too many for sixteen
  // bits. In the next case a single cell is too large, and cropping cannot make it smaller.
  EXPECT_THAT(host.draw("70000 1 8 [256 0 0 1 0 0] (a) image", {"BeginBitmap", "BeginFigure"}),
              ElementsAre("BeginFigure"));
  EXPECT_THAT(host.draw("1e6 1e6 scale 1 1 8 matrix (a) image", {"BeginBitmap", "BeginFigure"}),
              ElementsAre("BeginFigure"));
}

TEST(Images, SurviveADataProcedureThatMisbehaves) {
  TestHost host;
  // The deed happens in the third call of the procedure. The two calls before it gave a row of two
  // samples each, so those rows must still arrive and the bitmap must be closed.
  for (const std::string deed : {"showpage", "stop", "99 99 8 matrix (b) image"}) {
    host.draw("/n 0 def { 2 4 8 matrix { /n n 1 add def n 3 eq { " + deed + " } if (aa) } image } stopped", {});
    EXPECT_EQ(host.calls({"BeginBitmap"}).size(), host.calls({"EndBitmap"}).size()) << deed;
    EXPECT_THAT(host.calls({"CellArray"}), Contains(StartsWith("CellArray 0,0 2,2 2,0 2 2 "))) << deed;
  }
}

TEST(Images, AMaskCanBecomeTheFillPattern) {
  TestHost host;
  // The mask is kept as a tile instead of being painted. Its matrix makes the tile 8 / .5 = 16
  // wide and 2 / .25 = 8 high.
  const std::string pattern = "setimagefill 8 2 true [.5 0 0 .25 0 0] <f00f> imagemask 0 0 9 9 rectfill ";
  EXPECT_THAT(
      host.draw(pattern, {"FillColour", "PatternTable", "PatternSize", "InteriorStyle", "PatternIndex", "EndFigure"}),
      ElementsAre("InteriorStyle 1", StartsWith("FillColour"), "PatternTable 10 8 2 f00000000f000000",
                  "PatternSize 0,8 16,0", "InteriorStyle 2", "PatternIndex 10", "EndFigure"));
  // A new colour, an image or a new page ends the pattern, so the last fill must be solid again.
  for (const std::string ending : {"0 setcolor", "1 1 8 matrix (a) image", "copypage"}) {
    const Lines calls = host.draw(pattern + ending + " 0 0 9 9 rectfill", {"InteriorStyle", "FillColour"});
    EXPECT_THAT(Lines(calls.end() - 2, calls.end()), ElementsAre("InteriorStyle 1", StartsWith("FillColour")))
        << ending;
  }
}

}  // namespace
