#include <algorithm>
#include <functional>

#include "tests/writer/loaded_writer.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

class Paths : public LoadedWriter {
 protected:
  Paths() { begin(); }

  // As the filter sends a clip: everything off, then a region for each square.
  void clip_to(const std::vector<std::pair<int, int>>& squares) {
    for (int16_t region = 1; region <= TOBZ_CLIP_REGIONS; ++region) {
      call<cgiClipRegionIndicator>(&region, word(TOBZ_REGION_OFF));
    }
    call<cgiClipIndicator>(0);
    int16_t region = 0;
    for (const auto& [low, high] : squares) {
      call<cgiBeginClipRegion>(&++region);
      if (low < high) square(low, high);
      call<cgiEndClipRegion>();
      call<cgiClipRegionIndicator>(&region, word(TOBZ_REGION_ON));
    }
  }

  void ring(int rule) {
    call<cgiFillRule>(rule);
    square(0, 300);
    square(100, 200);
  }

  struct Line {
    int16_t width = 10;
    TobzColor color = kBlack;
    int16_t cap = TOBZ_CAP_BUTT;
    int16_t join = TOBZ_JOIN_MITER;
  };

  // As the filter sends a stroke: its attributes, then its runs.
  void stroke(const Line& line, const std::vector<int>& coordinates, bool curved = false) {
    call<cgiLineWidth>(&line.width);
    call<cgiLineColour>(&line.color);
    call<cgiLineCap>(line.cap);
    call<cgiLineJoin>(line.join);
    curved ? curves(coordinates) : polyline(coordinates);
  }

  // An empty figure writes nothing, but ends the element.
  void end_element() {
    call<cgiBeginFigure>();
    call<cgiEndFigure>();
  }

  // Figures and strokes, but not clip paths.
  static size_t painted_paths(const std::string& picture) {
    return matches(picture, "(<path d=\"[^\"]*\" (fill|stroke))").size();
  }
};

// The dashes of a line arrive as strokes of their own, and are written as one element.
TEST_F(Paths, JoinStrokesOfOneStyleAsSubpathsOfOneElement) {
  const auto draw = [&](bool apart) {
    begin();
    for (int x = 20; x < 360; x += 40) {
      stroke({}, {x, 200, x + 20, 200, x + 20, 220});
      if (apart) end_element();
    }
    // One that begins where the last ended is an element of its own, as their ink meets.
    stroke({}, {360, 220, 380, 220});
    const std::string picture = finish();
    return std::pair{matches(picture, "(<path |<use )").size(), Rendering("out.svg", kSide, kSide)};
  };
  const auto [apart_elements, apart] = draw(true);
  const auto [joined_elements, joined] = draw(false);
  EXPECT_EQ(apart_elements, 10);
  EXPECT_EQ(joined_elements, 2);
  EXPECT_TRUE(apart == joined);
}

// A pixel at the edge of two strokes is blended twice where they are painted apart, and once where they are one path.
// So a stroke joins only where its ink, caps and joins included, lies more than a few units from the element's.
TEST_F(Paths, EndAJoinedStrokeWhereItsInkComesNearTheElements) {
  // Level and upright lines are painted by their boxes; slanted ones, and round ends or corners, are sampled row by
  // row.
  const std::vector<int> dash{100, 200, 120, 200}, slant{100, 200, 120, 205}, corner{100, 200, 106, 240, 112, 200};
  struct Case {
    const char* name;
    Line line;
    std::vector<int> first, second;
    size_t elements;
    bool curved = false;  // the first is a curve
  };
  const std::vector<Case> cases = {
      {"apart", {}, dash, {126, 200, 146, 200}, 1},
      {"apart across", {}, dash, {100, 217, 120, 217}, 1},
      {"touching", {}, dash, {120, 200, 140, 200}, 2},
      {"within the margin", {}, dash, {124, 200, 144, 200}, 2},
      {"crossing", {}, dash, {110, 180, 110, 220}, 2},
      {"overlapping", {}, dash, {110, 200, 130, 200}, 2},
      {"butt caps apart", {}, dash, {131, 200, 151, 200}, 1},
      {"square caps that reach", {.cap = TOBZ_CAP_SQUARE}, dash, {131, 200, 151, 200}, 2},
      {"slanted in rows apart", {}, slant, {100, 225, 120, 230}, 1},
      {"slanted in the same rows", {}, slant, {300, 200, 320, 205}, 2},
      {"round caps in the same rows", {.cap = TOBZ_CAP_ROUND}, dash, {300, 200, 320, 200}, 2},
      {"round caps in rows apart", {.cap = TOBZ_CAP_ROUND}, dash, {100, 217, 120, 217}, 1},
      {"level after slanted", {}, slant, {100, 300, 120, 300}, 2},
      {"bevelled corner apart", {.join = TOBZ_JOIN_BEVEL}, corner, {100, 270, 120, 272}, 1},
      {"miter that reaches", {}, corner, {100, 270, 120, 272}, 2},
      {"crossing a curve", {}, {100, 200, 100, 260, 160, 260, 160, 200}, {125, 248, 135, 250}, 2, true},
      {"beyond a curve's hull", {}, {100, 200, 100, 260, 160, 260, 160, 200}, {125, 280, 135, 282}, 1, true},
  };
  for (const Case& each : cases) {
    const auto draw = [&](bool apart) {
      begin();
      stroke(each.line, each.first, each.curved);
      if (apart) end_element();
      stroke(each.line, each.second);
      const std::string picture = finish();
      return std::pair{matches(picture, "(<path |<use )").size(), Rendering("out.svg", kSide, kSide)};
    };
    const auto [joined_elements, joined] = draw(false);
    EXPECT_EQ(joined_elements, each.elements) << each.name;
    EXPECT_TRUE(joined == draw(true).second) << each.name;
  }
}

TEST_F(Paths, EndAJoinedStrokeWhereItsAttributesOrNeighboursChange) {
  const std::vector<int> first{50, 50, 350, 50}, second{50, 300, 340, 300};
  const std::vector<std::pair<std::string, std::function<void()>>> second_strokes = {
      {"width", [&] { stroke(Line{.width = 20}, second); }},
      {"colour", [&] { stroke(Line{.color = kRed}, second); }},
      {"cap", [&] { stroke(Line{.cap = TOBZ_CAP_ROUND}, second); }},
      {"join", [&] { stroke(Line{.join = TOBZ_JOIN_BEVEL}, second); }},
      {"figure",
       [&] {
         fill_square(kBlue, 100, 150);
         stroke({}, second);
       }},
      {"clip",
       [&] {
         clip_to({{0, 390}});
         stroke({}, second);
       }},
  };
  stroke({}, first);
  stroke({}, second);
  EXPECT_EQ(painted_paths(finish()), 1) << "with the same attributes";
  for (const auto& [name, draw_second] : second_strokes) {
    begin();
    stroke({}, first);
    draw_second();
    EXPECT_EQ(painted_paths(finish()), name == "figure" ? 3 : 2) << name;
  }
}

TEST_F(Paths, EndAJoinedStrokeAtItsBound) {
  // Each stroke stands in a column of its own, clear of the others, and goes up and down a unit at a time: a move and
  // 399 vertical lines, 801 letters and numbers. The writer ends a stroke element at 1 << 16 of them.
  constexpr int kMostLettersAndNumbers = 1 << 16, kPoints = 400, kStrokeSize = 3 + 2 * (kPoints - 1);
  constexpr int kFirstElementStrokes = (kMostLettersAndNumbers + kStrokeSize - 1) / kStrokeSize;
  begin("Page 1", {0, 0, 1000, kSide});
  for (int column = 0; column < kFirstElementStrokes + 10; ++column) {
    std::vector<int> coordinates;
    for (int point = 0; point < kPoints; ++point) coordinates.insert(coordinates.end(), {7 * column, 100 + point % 2});
    stroke(Line{.width = 1}, coordinates);
  }
  // The paths are too long for a regular expression.
  const std::string picture = finish();
  std::vector<std::string> paths;
  for (size_t at = picture.find(" d=\""); at != std::string::npos; at = picture.find(" d=\"", at + 1)) {
    paths.push_back(picture.substr(at + 4, picture.find('"', at + 4) - at - 4));
  }
  ASSERT_THAT(paths, SizeIs(2));
  EXPECT_EQ(std::count(paths[0].begin(), paths[0].end(), 'm') + 1, kFirstElementStrokes);
  EXPECT_EQ(std::count(paths[1].begin(), paths[1].end(), 'm') + 1, 10);
}

// Left out: a figure beyond the picture, a stroke that cannot reach into it, and a figure outside the clip.
TEST_F(Paths, LeaveOutWhatLiesWhollyOutsideThePictureOrItsClip) {
  fill_square(kRed, 500, 600);
  stroke({}, {100, -100, 300, -100});
  // Kept: a figure that only ends in the picture, and a stroke whose width reaches in.
  fill_square(kRed, -300, 60);
  stroke(Line{.width = 240}, {100, -50, 300, -50});
  call<cgiClipRectangle>(points({0, 300, 400, 400}).data());
  call<cgiClipIndicator>(1);
  fill_square(kBlue, 100, 200);
  fill_square(kBlue, 300, 500);
  const std::string picture = finish();
  EXPECT_EQ(painted_paths(picture), 3);
  EXPECT_EQ(Rendering("out.svg", kSide, kSide).sketch(4, 4), "...B .... .... RKK.");
}

TEST_F(Paths, JoinTheRunsOfOneStroke) {
  polyline({0, 400, 10, 400, 10, 400, 10, 390});
  curves({10, 390, 20, 380, 5, 370, 0, 380});
  polyline({0, 380, 0, 400});
  polyline({50, 50, 40, 60, 30, 80});
  polyline({60, 90, 70, 90});
  call<cgiLineWidth>(word(2));
  polyline({30, 80, 0, 0});
  // Only the first move is absolute: a later one starts from where the last subpath left the pen.
  EXPECT_THAT(matches(finish(), " d=\"([^\"]*)\""),
              ElementsAre("M0 0h10v10c10 10-5 20-10 10v-20zm50 350l-10-10-10-20m30-10h10", "M30 320l-30 80"));
}

// A stroke ends where it has grown long and the next run would begin a subpath anyway; a run that goes on is kept.
TEST_F(Paths, EndALongStrokeWhereASubpathBegins) {
  for (int line = 0; line < 20000; ++line) polyline({line % 300, 100, line % 300 + 1, 100 + line % 7});
  polyline({0, 200, 10, 200});
  for (int step = 0; step < 40000; ++step) polyline({(step + 1) % 2 * 10, 200, step % 2 * 10, 200});
  // The paths are too long for a regular expression.
  const std::string picture = finish();
  std::vector<std::string> paths;
  for (size_t at = picture.find(" d=\""); at != std::string::npos; at = picture.find(" d=\"", at + 1)) {
    paths.push_back(picture.substr(at + 4, picture.find('"', at + 4) - at - 4));
  }
  ASSERT_THAT(paths, SizeIs(2));
  // The last subpath holds the first run after the lines and every step that went on from it.
  const std::string last = paths[1].substr(paths[1].rfind('m'));
  EXPECT_EQ(last.substr(0, 12), "m-200-100h10");
  EXPECT_EQ(last.size(), 12 + 20000 * std::string("-10 10").size());
}

TEST_F(Paths, KeepTheAttributesThatTheyWereDrawnWith) {
  call<cgiLineWidth>(word(90));
  call<cgiLineColour>(&kRed);
  polyline({100, 350, 300, 350});
  call<cgiLineCap>(2);
  call<cgiLineColour>(&kBlue);
  polyline({90, 250, 310, 250});
  call<cgiLineCap>(1);
  call<cgiLineJoin>(2);
  call<cgiLineColour>(by_address(ink(10, 200, 255, 100)));
  polyline({50, 50, 50, 50});
  EXPECT_EQ(sketch(), ".RR. BBBB .... R...");
  EXPECT_THAT(read_file("out.svg"),
              HasSubstr(R"(stroke="#910000" stroke-width="90.5" stroke-linecap="round" stroke-linejoin="bevel")"));
}

TEST_F(Paths, FillAndClipByTheirRule) {
  for (const auto& [rule, expected] :
       {std::pair{TOBZ_FILL_EVEN_ODD, ".... KKK. K.K. KKK."}, std::pair{TOBZ_FILL_NONZERO, ".... KKK. KKK. KKK."}}) {
    begin();
    call<cgiBeginFigure>();
    ring(rule);
    call<cgiEndFigure>();
    EXPECT_EQ(sketch(), expected);

    begin();
    call<cgiBeginClipRegion>(word(1));
    ring(rule);
    call<cgiEndClipRegion>();
    call<cgiClipRegionIndicator>(word(1), word(TOBZ_REGION_ON));
    fill_square(kBlack);
    EXPECT_EQ(sketch(), expected);
  }
}

TEST_F(Paths, AreConfinedToEveryClipThatIsOn) {
  clip_to({{0, 300}, {200, 400}});
  fill_square(kRed);
  clip_to({{0, 300}, {0, 0}});
  fill_square(kBlack);
  clip_to({});
  fill_square(kBlack, 300, 400);
  call<cgiClipRectangle>(points({0, 0, 400, 100}).data());
  call<cgiClipIndicator>(1);
  fill_square(kBlue);
  EXPECT_EQ(sketch(), "...K ..R. .... BBBB");
}

// A clip that is switched on between runs of a stroke confines the runs after it, which go on where the last ended.
// The runs before it leave room for the last in the path's steps, so that nothing else makes it take the longer route.
TEST_F(Paths, ConfineTheRunsThatFollowAClipSwitchedOn) {
  const std::vector<std::function<void(int16_t)>> switches = {
      [&](int16_t state) { call<cgiClipIndicator>(state == TOBZ_REGION_ON); },
      [&](int16_t state) { call<cgiClipRegionIndicator>(word(1), &state); },
  };
  for (const auto& switch_clip : switches) {
    begin();
    call<cgiClipRectangle>(points({0, 0, 200, 400}).data());
    call<cgiBeginClipRegion>(word(1));
    call<cgiNewRegion>();
    polyline({0, 0, 200, 0, 200, 400, 0, 400});
    call<cgiEndClipRegion>();
    switch_clip(TOBZ_REGION_OFF);
    stroke({}, {0, 50, 100, 50});
    polyline({100, 50, 250, 50});
    switch_clip(TOBZ_REGION_ON);
    polyline({250, 50, 250, 350});
    EXPECT_EQ(sketch(), ".... .... .... KK..");
  }
}

TEST_F(Paths, ShareAClipThatIsSentAgain) {
  for (int i = 0; i < 3; ++i) {
    clip_to({{0, 50}});
    clip_to({{0, 300}, {200, 400}});
    fill_square(kRed);
  }
  clip_to({{0, 300}});
  fill_square(kBlue, 0, 100);
  EXPECT_EQ(sketch(), ".... ..R. .... B...");
  EXPECT_THAT(matches(read_file("out.svg"), "(<clipPath|<g clip)"), SizeIs(4));
}

}  // namespace
