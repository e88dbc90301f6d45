#include <functional>

#include "tests/writer/loaded_writer.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

class Shapes : public LoadedWriter {
 protected:
  Shapes() { begin(); }

  // As the filter sends a glyph of an embedded font: the outline filled, then the same outline stroked one unit wide.
  void glyph(int x, int y, const TobzColor& color = kBlack) {
    figure(x, y, color);
    stroke(x, y, color);
  }

  void figure(int x, int y, const TobzColor& color = kBlack, int rule = TOBZ_FILL_NONZERO) {
    call<cgiFillColour>(&color);
    call<cgiBeginFigure>();
    call<cgiFillRule>(rule);
    call<cgiNewRegion>();
    outline(x, y);
    call<cgiEndFigure>();
  }

  void stroke(int x, int y, const TobzColor& color = kBlack, int16_t width = 1, int16_t cap = TOBZ_CAP_BUTT) {
    call<cgiLineWidth>(&width);
    call<cgiLineColour>(&color);
    call<cgiLineCap>(cap);
    call<cgiLineJoin>(TOBZ_JOIN_MITER);
    outline(x, y);
  }

  // Fills each of `count` shapes in turn, three times over, and answers the picture. `coordinates_of(i)` gives the
  // points of the i-th shape.
  std::string draw_three_times(int count, const std::function<std::vector<int>(int)>& coordinates_of) {
    call<cgiFillRule>(TOBZ_FILL_NONZERO);
    for (int time = 0; time < 3; ++time) {
      for (int i = 0; i < count; ++i) {
        call<cgiBeginFigure>();
        polyline(coordinates_of(i));
        call<cgiEndFigure>();
      }
    }
    return finish();
  }

  // A shape in the square of 100 units whose lower left corner is (x, y).
  void outline(int x, int y) {
    polyline({x + 10, y + 10, x + 90, y + 10, x + 90, y + 50});
    curves({x + 90, y + 50, x + 90, y + 90, x + 10, y + 90, x + 10, y + 10});
  }

  static std::vector<std::string> elements(const std::string& picture) { return matches(picture, "\n<(path|use) "); }
};

TEST_F(Shapes, JoinAFigureAndTheStrokeOfItsPointsInOneElement) {
  glyph(0, 300, kRed);
  figure(100, 200, kRed, TOBZ_FILL_EVEN_ODD);
  stroke(100, 200, kBlue, 30);
  EXPECT_EQ(sketch(), "R... .R.. .... ....");
  EXPECT_THAT(matches(read_file("out.svg"), "<path d=\"[^\"]*\"([^/]*)/>"),
              ElementsAre(R"( fill="#ff0000" stroke="#ff0000")",
                          R"( fill-rule="evenodd" fill="#ff0000" stroke="#0000ff" stroke-width="30.5")"));
}

// Strokes in one style would join one another, but the first after a figure ends where the next begins, in case it
// is the figure's own.
TEST_F(Shapes, JoinAFigureToItsStrokeBeforeTheStrokesThatFollow) {
  glyph(0, 300);
  stroke(100, 300);
  stroke(200, 300);
  stroke(300, 300);
  EXPECT_THAT(matches(finish(), "<path d=\"[^\"]*\"([^/]*)/>"),
              ElementsAre(R"( fill="#000000" stroke="#000000")", R"( stroke="#000000")"));
}

TEST_F(Shapes, KeepAFigureApartFromAStrokeThatDrawsOtherwise) {
  figure(0, 300);
  stroke(100, 300);  // elsewhere
  figure(0, 200);
  stroke(0, 200);
  polyline({300, 200, 390, 210});  // joins the stroke
  figure(0, 100);
  call<cgiClipRectangle>(points({0, 0, 400, 400}).data());
  call<cgiClipIndicator>(1);
  stroke(0, 100);  // under another clip
  figure(0, 0);
  figure(200, 0, kBlue);
  stroke(0, 0);  // not next
  EXPECT_EQ(sketch(), "K... K... K... K.B.");
  EXPECT_THAT(matches(read_file("out.svg"), "<path([^>]* fill=\"[^\"]*\" stroke=)"), IsEmpty());
}

// A stroke that begins where its figure does and has as many steps, or the same steps but fewer or more, still draws
// otherwise.
TEST_F(Shapes, KeepAFigureApartFromAStrokeThatDiffersAfterItsStart) {
  stroke(0, 0);  // only for its style: the strokes below have it too
  figure(0, 300);
  polyline({10, 310, 90, 310, 90, 350});
  curves({90, 350, 90, 395, 10, 390, 10, 310});  // a point moved
  figure(100, 300);
  polyline({110, 310, 190, 310, 190, 350});  // the curve left out
  figure(200, 300);
  outline(200, 300);
  curves({210, 310, 230, 320, 260, 330, 290, 350});  // a step more
  EXPECT_EQ(sketch(), "KKK. .... .... ....");
  EXPECT_THAT(matches(read_file("out.svg"), "<path([^>]* fill=\"[^\"]*\" stroke=)"), IsEmpty());
}

TEST_F(Shapes, PlaceAShapeThatRecursByItsElementWhereverItIsDrawn) {
  // Each picture is a file of its own, with ids of its own.
  for (int picture = 0; picture < 2; ++picture) {
    begin();
    glyph(0, 300);
    glyph(100, 200);
    glyph(200, 100);
    call<cgiClipRectangle>(points({0, 60, 400, 400}).data());
    call<cgiClipIndicator>(1);
    glyph(300, 0);  // the copy takes the clip of its own place
    glyph(300, 300, kRed);
    EXPECT_EQ(sketch(), "K..R .K.. ..K. ....");
    const std::string text = read_file("out.svg");
    EXPECT_THAT(elements(text), ElementsAre("path", "path", "use", "use", "path"));
    EXPECT_THAT(matches(text, "<path id=\"(s1)\""), SizeIs(1));
    EXPECT_THAT(matches(text, "<use ([^/]*)/>"),
                ElementsAre(R"(xlink:href="#s1" x="100" y="100")", R"(xlink:href="#s1" x="200" y="200")"));
  }
}

TEST_F(Shapes, ReuseOnlyAShapeOfTheSameAttributes) {
  glyph(0, 300);
  glyph(100, 300, kRed);
  figure(200, 300);
  figure(300, 300, kBlack, TOBZ_FILL_EVEN_ODD);
  stroke(300, 300);
  figure(0, 200);
  stroke(0, 200, kBlack, 2);
  figure(100, 200);
  stroke(100, 200, kBlack, 1, TOBZ_CAP_ROUND);
  stroke(200, 200);
  stroke(300, 200, kRed);
  // A pattern lies still while its figure moves.
  const uint8_t cells[] = {0x80, 0, 0, 0, 0x00, 0, 0, 0};
  call<cgiPatternTable>(word(10), word(2), word(2), word(TOBZ_CELLS_ONE_BIT), cells);
  call<cgiPatternSize>(points({0, 200, 200, 0}).data());
  call<cgiInteriorStyle>(TOBZ_INTERIOR_PATTERN);
  call<cgiPatternIndex>(word(10));
  for (const int x : {0, 100, 200}) figure(x, 0, kRed);
  const std::string text = finish();
  EXPECT_THAT(matches(text, "<(use)"), IsEmpty());
  EXPECT_THAT(matches(text, "( id=\"s)"), IsEmpty());
}

TEST_F(Shapes, AreRememberedUpToALimitInEachPicture) {
  constexpr int kMostShapes = 4096;
  call<cgiFillRule>(TOBZ_FILL_NONZERO);
  for (int i = 0; i < kMostShapes; ++i) {
    call<cgiBeginFigure>();
    polyline({0, 0, 1 + i % 64, 0, 0, 1 + i / 64});
    call<cgiEndFigure>();
  }
  for (int i = 0; i < 3; ++i) glyph(100 * i, 0);  // beyond the limit: written in full
  for (int i = 0; i < 2; ++i) {
    call<cgiBeginFigure>();
    polyline({200, 200, 201, 200, 200, 201});  // remembered from the first
    call<cgiEndFigure>();
  }
  const std::string text = finish();
  EXPECT_THAT(elements(text), SizeIs(kMostShapes + 5));
  EXPECT_THAT(matches(text, "<use xlink:href=\"#s(\\d+)\""), ElementsAre("1"));
}

// Each of many shapes, remembered while the memory grows past several sizes, is found again: the second time it is
// drawn it gets its own id, and the third time a <use> places it.
TEST_F(Shapes, FindEveryShapeAsTheMemoryGrows) {
  constexpr int kShapes = 1000;
  const std::string text =
      draw_three_times(kShapes, [](int i) { return std::vector{0, 0, 1 + i % 40, 0, 0, 1 + i / 40}; });
  const std::vector<std::string> ids = matches(text, "<path id=\"s(\\d+)\"");
  const std::vector<std::string> uses = matches(text, "<use xlink:href=\"#s(\\d+)\"");
  ASSERT_THAT(ids, SizeIs(kShapes));
  EXPECT_EQ(uses, ids);
  EXPECT_THAT(elements(text), SizeIs(3 * kShapes));
}

// Shapes of the same size that begin and end alike, drawn in turn, are each found again, and only as themselves, though
// each comes where the one before it was last found.
TEST_F(Shapes, FindEachOfShapesThatDifferOnlyInTheirMiddle) {
  constexpr int kShapes = 10;
  const std::string text =
      draw_three_times(kShapes, [](int i) { return std::vector{0, 0, 20, 0, 20, 10 + i, 0, 30, 0, 0}; });
  const std::vector<std::string> ids = matches(text, "<path id=\"s(\\d+)\"");
  ASSERT_THAT(ids, SizeIs(kShapes));
  EXPECT_EQ(matches(text, "<use xlink:href=\"#s(\\d+)\""), ids);
  EXPECT_THAT(matches(text, "<path id=\"s1\" d=\"([^\"]*)\""), ElementsAre("M0 400h20v-10l-20-20v30z"));
  EXPECT_THAT(matches(text, "<path id=\"s10\" d=\"([^\"]*)\""), ElementsAre("M0 400h20v-19l-20-11v30z"));
}

// The stroke of a figure's runs makes the figure's steps only where each of its subpaths ends where it began and the
// next begins elsewhere, and no run is joined to the one before by a line; and only if it is neither parted nor ended
// on the way. Each picture below is what the writer made of the figure and the stroke drawn one by one.
TEST_F(Shapes, JoinAFigureOnlyToAStrokeOfTheSameSteps) {
  using Runs = std::vector<std::vector<int>>;  // an empty one ends a subpath of the figure
  const std::vector<Runs> figures = {
      {{}, {0, 0, 40, 0, 40, 40, 0, 40, 0, 0}, {}, {50, 0, 90, 0, 90, 40, 50, 40, 50, 0}},
      {{}, {0, 0, 40, 0, 40, 40}, {}, {50, 0, 90, 0, 90, 40, 50, 40, 50, 0}},           // not closed where it began
      {{}, {0, 0, 40, 0, 40, 40, 0, 40, 0, 0}, {50, 0, 90, 0, 90, 40, 50, 40, 50, 0}},  // joined by a line
      {{}, {0, 0, 40, 0, 40, 40, 0, 40, 0, 0}, {}, {0, 0, 0, 40, 40, 40, 0, 0}},        // begun again there
      {{}, {0, 0, 40, 0}, {40, 0, 40, 40, 0, 40, 0, 0}, {}, {50, 0, 90, 0, 50, 40, 50, 0}},
  };
  const auto style = [this](int16_t width) {
    call<cgiLineWidth>(&width);
    call<cgiLineColour>(&kBlack);
    call<cgiLineCap>(TOBZ_CAP_BUTT);
    call<cgiLineJoin>(TOBZ_JOIN_MITER);
  };
  // What comes between the stroke's first run and the rest.
  const std::vector<std::function<void()>> breaks = {
      [] {},
      [&] { call<cgiNewRegion>(); },
      [&] { style(2); },
      [&] {
        call<cgiClipRectangle>(points({0, 0, 300, 300}).data());
        call<cgiClipIndicator>(1);
      },
      [&] {
        polyline({40, 0, 40, 0}), polyline({}), curves({40, 0, 40, 0});
      },  // runs that draw nothing
  };
  std::vector<std::string> pictures;
  for (const Runs& figure : figures) {
    // The first figure is stroked every way; the others as they were drawn.
    for (size_t kind = 0; kind <= (&figure == &figures[0] ? breaks.size() : 0); ++kind) {
      begin();
      call<cgiFillColour>(&kBlack);
      call<cgiBeginFigure>();
      for (const std::vector<int>& run : figure) run.empty() ? call<cgiNewRegion>() : polyline(run);
      call<cgiEndFigure>();
      style(1);
      bool first = true;
      for (const std::vector<int>& run : figure) {
        if (run.empty()) continue;
        if (!first && kind == breaks.size()) break;  // the rest left out
        if (!first && kind < breaks.size()) breaks[kind]();
        polyline(run);
        first = false;
      }
      call<cgiBeginFigure>();
      call<cgiEndFigure>();
      const std::string text = finish();
      pictures.push_back(text.substr(text.find("<path"), text.find("</g>") - text.find("<path")));
    }
  }
  EXPECT_THAT(
      pictures,
      ElementsAre(
          R"svg(<path d="M0 400h40v-40h-40v40zm50 0h40v-40h-40v40z" fill-rule="evenodd" fill="#000000" stroke="#000000"/>
)svg",
          R"svg(<path d="M0 400h40v-40h-40v40zm50 0h40v-40h-40v40z" fill-rule="evenodd" fill="#000000" stroke="#000000"/>
)svg",
          R"svg(<path d="M0 400h40v-40h-40v40zm50 0h40v-40h-40v40z" fill-rule="evenodd" fill="#000000"/>
<path d="M0 400h40v-40h-40v40z" stroke="#000000"/>
<path d="M50 400h40v-40h-40v40z" stroke="#000000" stroke-width="2.5"/>
)svg",
          R"svg(<path d="M0 400h40v-40h-40v40zm50 0h40v-40h-40v40z" fill-rule="evenodd" fill="#000000"/>
<path d="M0 400h40v-40h-40v40z" stroke="#000000"/>
<clipPath id="c1"><path d="M0 400h300v-300h-300z"/></clipPath>
<g clip-path="url(#c1)">
<path id="s1" d="M50 400h40v-40h-40v40z" stroke="#000000"/>
)svg",
          R"svg(<path d="M0 400h40v-40h-40v40zm50 0h40v-40h-40v40z" fill-rule="evenodd" fill="#000000"/>
<path d="M0 400h40v-40h-40v40zm40 0h0zm10 0h40v-40h-40v40z" stroke="#000000"/>
)svg",
          R"svg(<path d="M0 400h40v-40h-40v40zm50 0h40v-40h-40v40z" fill-rule="evenodd" fill="#000000"/>
<path d="M0 400h40v-40h-40v40z" stroke="#000000"/>
)svg",
          R"svg(<path d="M0 400h40v-40zm50 0h40v-40h-40v40z" fill-rule="evenodd" fill="#000000"/>
<path d="M0 400h40v-40m10 40h40v-40h-40v40z" stroke="#000000"/>
)svg",
          R"svg(<path d="M0 400h40v-40h-40v40h50 40v-40h-40v40z" fill-rule="evenodd" fill="#000000"/>
<path d="M0 400h40v-40h-40v40zm50 0h40v-40h-40v40z" stroke="#000000"/>
)svg",
          R"svg(<path d="M0 400h40v-40h-40v40zm0 0v-40h40l-40 40z" fill-rule="evenodd" fill="#000000"/>
<path d="M0 400h40v-40h-40v40-40h40l-40 40z" stroke="#000000"/>
)svg",
          R"svg(<path d="M0 400h40v-40h-40v40zm50 0h40l-40-40v40z" fill-rule="evenodd" fill="#000000" stroke="#000000"/>
)svg"));
}

}  // namespace
