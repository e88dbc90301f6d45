/*
 * Exercises the show operators on device, Type 1 and Type 3 fonts, from advances and operand
 * checks to the marks drawn. The checks read what a PostScript program leaves on the stack, the
 * recorded device calls, or records caught by a callback. Much of the code makes the document's
 * own procedures run in the middle of a show, through kshow, cshow, a glyph procedure or a
 * transfer function, and checks that the operator's state outlives them. Several drawing tests
 * compare two ways of producing a glyph instead of fixed coordinates.
 */
#include "graphics/text/show.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/graphics/marks.h"
#include "tests/support/fonts.h"
#include "tests/support/postscript.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// Every glyph of these three is 500 wide.
const std::string kDevice = "/Courier 1000 selectfont" + kAtOrigin;
// Only .notdef is defined, so a, b and an unknown name such as /none are all drawn by it, as a
// triangle over 0,0, 9,0 and 9,9.
const std::string kType1 =
    type1_font("/.notdef " + charstring("0 500 hsbw 0 0 rmoveto 9 hlineto 9 vlineto closepath")) + "setfont" +
    kAtOrigin;
const std::string kType3 =
    type3_font("pop pop 500 0 0 0 9 9 setcachedevice 0 0 moveto 9 0 lineto 9 9 lineto fill") + "setfont" + kAtOrigin;

// In the kshow case the procedure finds the document's 5 right below the two codes, moves by it
// and rolls it to the top again. It runs twice for (abc), so 1500 becomes 1510. This works only if
// the operator keeps nothing of its own on the stack meanwhile.
TEST(Show, EveryKindOfFontAdvancesAlike) {
  for (const std::string& font : {kDevice, kType1, kType3}) {
    // Three glyphs make 1500. ashow adds -1 2 three times and ends at 1497 6; widthshow adds 10 20
    // for the one space; awidthshow adds both kinds, 10 + 3 * 1. xshow and yshow replace the
    // advance instead: 10 + 20 across, then 1 + 2.5 up, with the third number unused.
    expect_results({
        {font + "(a b) stringwidth (a b) show currentpoint", "1500.0 0.0 1500.0 0.0"},
        {font +
             "currentfont [ 2 0 0 1 0 0 ] makefont setfont 90 rotate (ab) dup stringwidth 3 -1 roll show currentpoint",
         "2000.0 0.0 2000.0 0.0"},
        {font + "-1 2 (a b) ashow currentpoint", "1497.0 6.0"},
        {font + "10 20 32 (a b) widthshow currentpoint", "1510.0 20.0"},
        {font + "2 2 scale 10 0 32 1 0 (a b) awidthshow currentpoint", "1513.0 0.0"},
        {font + "(ab) [ 10 20 ] xshow (ab) [ 1 2.5 7 ] yshow currentpoint", "30.0 3.5"},
        {font + "(ab) <95200004 0001 0002 0003 0004> xyshow () [ ] xshow currentpoint", "4.0 6.0"},
        {font + "/b glyphshow /none glyphshow currentpoint", "1000.0 0.0"},
        {font + "{ } (ab) cshow currentpoint", "97 500.0 0.0 98 500.0 0.0 0.0 0.0"},
        {font + "5 { 2 index 0 rmoveto 3 -1 roll } (abc) kshow currentpoint", "97 98 98 99 5 1510.0 0.0"},
        {font + "(ab) false charpath currentpoint", "1000.0 0.0"},
        {font + "currentfont 0 scalefont setfont 3 0 (ab) ashow currentpoint", "6.0 0.0"},
        {font + "newpath (a) stringwidth", "500.0 0.0"},
        {font + "newpath (a) show", "error: nocurrentpoint"},
    });
  }
}

TEST(Show, ChecksItsOperandsAndLeavesThem) {
  // A short array is a rangecheck even where there is no current point, so the count is checked
  // first. xyshow wants two numbers for a character, four for (ab).
  expect_results({
      {kDevice + "(ab) [ 10 ] xshow", "error: rangecheck"},
      {kDevice + "(ab) [ 1 2 3 ] xyshow", "error: rangecheck"},
      {"(ab) [ 10 ] xshow", "error: rangecheck"},
      {kDevice + "newpath (ab) <95200001 0001> yshow", "error: rangecheck"},
      {kDevice + "(ab) [ 1 (2) ] yshow", "error: typecheck"},
      {kDevice + "1 2 3.0 (a) widthshow", "error: typecheck"},
      {kDevice + "[ ] (a) kshow", "error: typecheck"},
      {kDevice + "(a) glyphshow", "error: typecheck"},
      {"1 2 (a) { ashow } stopped", "1 2 (a) true"},
      {type3_font("") + "dup /FontType 5 put setfont (a) stringwidth", "error: invalidfont"},
      {type3_font("") + "dup /FontType 42 put setfont (a) stringwidth", "0.0 0.0"},
  });
}

// Once the document's code has run, the stack is the document's: a failing procedure leaves what it pushed, and what
// the operator pushed for it, and the operator's own operands do not come back.
TEST(Show, AFailingProcedureLeavesTheStackAsItLeftIt) {
  const std::string courier = "/Courier 10 selectfont 0 0 moveto ";
  // A glyph procedure starts with the font dictionary and the code on the stack. It fails before
  // it takes them, so they stand below the two operands that `add` puts back.
  const std::string type3 = type3_font("1 (a) add") + "setfont 0 0 moveto ";
  // The procedure `pop pop newpath 5` succeeds; the failure comes when b is to be shown without a
  // current point. The document's code has run by then, so the 5 stays and the operands of kshow
  // do not return.
  expect_results({
      {courier + "{ { 1 (a) add } (ab) kshow } stopped", "97 98 1 (a) true"},
      {courier + "{ { 1 (a) add } (ab) cshow } stopped", "97 5.0 0.0 1 (a) true"},
      {courier + "{ { pop pop newpath 5 } (ab) kshow } stopped", "5 true"},
      {type3 + "{ (a) show } stopped", "-dict- 97 1 (a) true"},
      {type3 + "{ (a) stringwidth } stopped", "-dict- 97 1 (a) true"},
      {type3 + "{ /a glyphshow } stopped", "-dict- 97 1 (a) true"},
      {type3 + "{ (a) true charpath } stopped", "-dict- 97 1 (a) true"},
      {type3 + "{ (a) [ 1 ] xshow } stopped", "-dict- 97 1 (a) true"},
      {"{ 1 1 8 [ 1 0 0 1 0 0 ] { 1 (a) add } image } stopped", "1 (a) true"},
      // Before any of the document's code, a failure is the operator's own and leaves its operands.
      {"/Courier 10 selectfont newpath { { } (ab) kshow } stopped", "{} (ab) true"},
      {courier + "currentfont /Encoding undef { { } (ab) cshow } stopped $error /errorname get",
       "{} (ab) true /invalidfont"},
  });
}

TEST(Show, TheDeviceGetsWholeStringsWithTheirSpacingInCharacterSpace) {
  TextRequest last;
  const RunSetup setup{.device = [&](int code, void* record) -> std::optional<int> {
    // The record is copied so that it can be read after the run. The show under `nulldevice` sends
    // no text, so the copy is that of the awidthshow.
    if (code == DEV_TEXT) last = *static_cast<TextRequest*>(record);
    return std::nullopt;
  }};
  const RunResult result =
      run_postscript("/Courier 500 selectfont" + kAtOrigin +
                         "/b glyphshow 1 2 32 -3 4 (a b) awidthshow nulldevice 0 0 moveto (c) show",
                     setup);
  EXPECT_THAT(result.calls_of("text"), ElementsAre("text 0,0 (b)", "text 250,0 (a b)"));
  // At size 500 a user unit is two thousandths of an em, so the -3 added to each glyph arrives as
  // -6 and the 2 added after a space as 4.
  EXPECT_TRUE(last.has_extras);
  EXPECT_EQ(last.extra_character, 32);
  EXPECT_FLOAT_EQ(last.extra_after_character.y, 4);
  EXPECT_FLOAT_EQ(last.extra_each.x, -6);
}

TEST(Show, AnOutlineIsFilledAndEdged) {
  // The second glyph starts at 500, the advance of the first, so its triangle spans 500 to 509.
  const std::string outline = "0,0,0,255 M500,0 L509,0 L509,9 L500,0";
  const RunResult result = run_postscript(kType1 + "(ab) show");
  EXPECT_THAT(result.calls_of("polygon"), ElementsAre(testing::_, "polygon nonzero " + outline));
  EXPECT_THAT(result.calls_of("line"), ElementsAre(testing::_, "line 1 " + outline));
  EXPECT_THAT(
      run_postscript(kType1 + "(a) show", {.settings = [](PsContext& context) { context.no_glyph_outline = 1; }})
          .calls_of("line"),
      IsEmpty());
  // Where the device cannot take text, its own font is drawn as outlines, one polygon for each of
  // the two glyphs.
  EXPECT_THAT(run_postscript(kDevice + "(ab) show", {.capabilities = [](DevCaps& caps) { caps.flags &= ~DCAP_TEXT; }})
                  .calls_of("polygon"),
              SizeIs(2));
}

// The edge takes the fill's colour again, so a procedure that makes it runs again, and may make another colour.
TEST(Show, AnOutlineIsEdgedInTheColourTakenAgain) {
  const std::string outline = " M0,0 L9,0 L9,9 L0,0";
  const RunResult plain = run_postscript(kType1 + "1 0 0 setrgbcolor (a) show");
  EXPECT_THAT(plain.calls_of("line"), ElementsAre("line 1 0,255,255,0" + outline));
  // The transfer runs once for each of red, green and blue. Runs 1 to 3 pass the fill's red
  // through; runs 4 to 6, for the edge, answer 1 and so make white. Hence the final count of 6.
  const RunResult changing = run_postscript(
      kType1 + "/n 0 def { /n n 1 add def n 3 gt { pop 1 } if } settransfer 1 0 0 setrgbcolor (a) show n");
  EXPECT_THAT(changing.calls_of("polygon"), ElementsAre("polygon nonzero 0,255,255,0" + outline));
  EXPECT_THAT(changing.calls_of("line"), ElementsAre("line 1 0,0,0,0" + outline));
  EXPECT_EQ(changing.text, "6");
}

// The edge is drawn from the points that the fill made, which must not be those that the fill's rescale rewrote.
TEST(Show, AGlyphAndItsEdgeAreRescaledOnce) {
  // At this resolution the 9 across becomes 4 while the 9 up stays. A second rescale would bring
  // the 4 down to 2.
  const std::string outline = "0,0,0,255 M0,0 L4,0 L4,9 L0,0";
  const RunResult result =
      run_postscript(kType1 + "(a) show", {.capabilities = [](DevCaps& caps) { caps.x_resolution = 200; }});
  EXPECT_THAT(result.calls_of("polygon"), ElementsAre("polygon nonzero " + outline));
  EXPECT_THAT(result.calls_of("line"), ElementsAre("line 1 " + outline));
}

// A string that the colour procedures show while a glyph is being edged has room of its own for its points. The
// transfer may run more than once for a colour; its fourth run comes while the edge of the first glyph takes its
// colour.
TEST(Show, AStringShownWhileAGlyphIsDrawnKeepsItsOwnPoints) {
  const std::string outline = "0,0,0,255 M0,0 L9,0 L9,9 L0,0";
  // n is raised before it is compared, so the transfer runs that the nested show causes find n
  // above 4 and start no further show.
  const std::string nested =
      "/n 0 def { /n n 1 add def n 4 eq { gsave 0 100 moveto (b) show grestore } if } settransfer ";
  const RunResult result = run_postscript(kType1 + nested + "(a) show");
  // The fill of a is complete before the nested string starts, so its polygon comes first. Its
  // edge waits for the colour, so b's line comes before it. Shared points would give a's edge the
  // coordinates of b.
  EXPECT_THAT(result.calls_of("polygon"), ElementsAre("polygon nonzero " + outline, testing::_));
  EXPECT_THAT(result.calls_of("line"), ElementsAre(testing::_, "line 1 " + outline));
}

// The colour procedures may show the same glyph at so many sizes, while its fill takes its colour, that the cache lets
// the placement go that the glyph is being drawn from.
TEST(Show, AGlyphKeepsItsOutlineWhileTheCacheLetsItGo) {
  const std::string outline = "0,0,0,255 M0,0 L9,0 L9,9 L0,0";
  // The scales multiply within the loop, to 2, 6, 24, 120 and 720, so each nested show needs
  // another size of the glyph.
  const std::string nested =
      "/n 0 def { /n n 1 add def n 1 eq { gsave 2 1 6 { dup scale 0 1 moveto (a) show } for grestore } if } "
      "settransfer ";
  const RunResult result = run_postscript(kType1 + nested + "(a) show");
  const std::vector<std::string> polygons = result.calls_of("polygon"), lines = result.calls_of("line");
  // Five nested glyphs and the outer one make six. The outer one is still waiting for its fill
  // colour while the others are drawn, so its marks come last.
  ASSERT_THAT(polygons, SizeIs(6));
  ASSERT_THAT(lines, SizeIs(6));
  EXPECT_EQ(polygons.back(), "polygon nonzero " + outline);
  EXPECT_EQ(lines.back(), "line 1 " + outline);
  // The nested glyphs must really differ in size, or the comparison above would prove nothing.
  EXPECT_NE(polygons.front(), polygons.back());
}

// The marks of a program, and of each of its steps run alone after the changes of the steps before it. Alone, a step
// shows its glyph for the first time; in the whole program, most are shown again.
struct Step {
  // PostScript that alters the font; it stays in force for the later steps.
  std::string change;
  // PostScript that makes marks and puts the graphics state back, so that leaving it out does not
  // affect the later steps.
  std::string drawing;
};

std::vector<std::string> marks_in(const std::string& program) {
  const RunResult result = run_postscript(program);
  // A program that works leaves the stack empty, so any text here is an error or a stray operand.
  EXPECT_EQ(result.text, "") << program;
  std::vector<std::string> marks;
  for (const std::string& call : result.calls) {
    if (call.starts_with("polygon") || call.starts_with("line")) marks.push_back(call);
  }
  return marks;
}

TEST(Show, AGlyphShownAgainDrawsAsWhenShownFirst) {
  // Other arguments give another shape under the same width and starting point, so an outline kept
  // for too long shows up in the marks.
  const auto glyph = [](int x, int y) {
    return charstring("0 611 hsbw 50 60 rmoveto " + std::to_string(x) + " 0 90 " + std::to_string(y) +
                      " 0 100 rrcurveto -37 -91 rlineto closepath");
  };
  // b draws through subroutine 0, so a change to /Subrs alters the glyph while its own charstring
  // stays the same.
  const std::string font = type1_font("/a " + glyph(400, 170) + "/b " + charstring("0 500 hsbw 0 callsubr"),
                                      "/Subrs [ " + charstring("7 9 rmoveto 31 -80 50 10 5 61 rrcurveto return") + "]");
  const std::string setup = "/F " + font + "def F 0.037 scalefont setfont matrix setmatrix ";
  const auto show_at = [](const std::string& place, const std::string& text = "a") {
    return "gsave " + place + " moveto (" + text + ") show grestore ";
  };
  // `putinterval` writes into the string that /CharStrings already holds, so the entry is the same
  // object with other bytes. The new charstring must not be longer than the old one, or the write
  // is a rangecheck.
  const std::string in_place = "F /CharStrings get /a get 0 " + glyph(900, 800) + "putinterval ";
  // The restore discards the font, so the next one, with the same glyph name and another shape,
  // may be built in the memory it had.
  const auto saved_font = [&](int x) {
    return "save " + type1_font("/a " + glyph(x, 170)) + "0.037 scalefont setfont 3.3 4.4 moveto (a) show restore ";
  };
  // Ten steps vary the place, by fractions too, and the matrix. Four then change the font: bytes
  // within a charstring, a new charstring, an entry removed and made again, and a subroutine. The
  // last three use fonts that live for one step.
  const std::vector<Step> steps = {
      {"", show_at("10.25 20.5")},
      {"", show_at("33.61 20.5")},
      {"", show_at("0.37 0.71 translate 5 5")},
      {"", show_at("-7.93 -2.2")},
      {"", show_at("30 rotate 40 5")},
      {"", show_at("2 2 scale 40 5")},
      {"", show_at("30 rotate 40.3 5.9")},
      {"", show_at("1.5 1 scale 3.7 2.1")},
      {"", show_at("1.1 3.9", "b")},
      {"", "gsave 0.5 0.25 translate 1 1 moveto (b) true charpath fill grestore "},
      {in_place, show_at("10.25 20.5")},
      {"F /CharStrings get /a " + glyph(60, 20) + "put ", show_at("10.25 20.5")},
      {"F /CharStrings get dup /a undef /a " + glyph(75, 35) + "put ", show_at("10.25 20.5")},
      {"F /Private get /Subrs get 0 get 0 " + charstring("7 9 rmoveto 31 -80 50 10 5 -99 rrcurveto return") +
           "putinterval ",
       show_at("1.1 3.9", "b")},
      {"", saved_font(400)},
      {"", saved_font(1100)},
      {"", saved_font(400)},
  };
  std::string whole = setup, changes;
  std::vector<std::string> alone;
  for (const auto& [change, drawing] : steps) {
    whole += change + drawing;
    changes += change;
    // The lone run has the changes up to and including this step's, but none of the earlier
    // drawings, so nothing can be left over from them.
    const std::vector<std::string> marks = marks_in(setup + changes + drawing);
    // Without marks on either side the final comparison would hold for a glyph that is never
    // drawn.
    EXPECT_FALSE(marks.empty()) << drawing;
    alone.insert(alone.end(), marks.begin(), marks.end());
  }
  EXPECT_EQ(marks_in(whole), alone);
}

TEST(Show, CharpathAttachesItsText) {
  std::string attached;
  const RunSetup setup{.device = [&](int code, void* record) -> std::optional<int> {
    if (code != DEV_POLYGON) return std::nullopt;
    // Points are counted over the whole path. A triangle has four, the move, two lines and the
    // close, so ab covers points 0 to 7 and c begins at 8.
    for (const PathAttachment& part : static_cast<FillPolygon*>(record)->outline.attachments) {
      attached += static_cast<CharPathText*>(part.data)->text + " " + std::to_string(part.first) + "+" +
                  std::to_string(part.count) + " ";
    }
    return std::nullopt;
  }};
  run_postscript(kType1 + "(ab) true charpath gsave (c) true charpath fill grestore", setup);
  EXPECT_EQ(attached, "ab 0+8 c 8+4 ");
}

TEST(Type3, PaintsOnlyWhenShown) {
  EXPECT_THAT(run_postscript(kType3 + "(ab) show").calls_of("polygon"),
              ElementsAre(testing::_, testing::HasSubstr("M500,0 L509,0 L509,9")));
  EXPECT_EQ(run_postscript(kType3 + "2 2 scale (ab) true charpath pathbbox").text.substr(0, 7), "0.0 0.0");
  // The glyph procedure itself shows text, in a font of each kind. While a string is measured or
  // its path taken, that inner show must not mark either, and the width stays the 7 that the
  // procedure sets, twice for (aa).
  for (const std::string& inner : {kDevice, kType1, kType3}) {
    const RunResult result = run_postscript(type3_font("pop pop 7 0 setcharwidth " + inner + "(a) show") + "setfont" +
                                            kAtOrigin + "(aa) stringwidth (a) true charpath");
    EXPECT_EQ(result.text, "14.0 0.0");
    for (const char* mark : {"text", "polygon", "line"}) EXPECT_THAT(result.calls_of(mark), IsEmpty());
  }
  // The procedure builds a path and never paints it; the path must not be filled on its behalf.
  const std::string unpainted = type3_font("pop pop 0 0 moveto 9 0 lineto 9 9 lineto") + "setfont 9 9 moveto (a) show";
  EXPECT_THAT(run_postscript(unpainted).calls_of("polygon"), IsEmpty());
}

TEST(Type3, IsToldTheGlyphInTheWayItAsks) {
  // by_name keeps its BuildChar and gains a BuildGlyph, so its results also show which of them is
  // preferred. For BuildChar a glyph name has to be turned into a code, as /b into 98; BuildGlyph
  // takes even a name that the encoding lacks.
  const std::string by_code = type3_font("exch pop"), by_name = by_code + "dup /BuildGlyph { exch pop } put ";
  expect_results({
      {by_code + "setfont 0 0 moveto (a) show /b glyphshow", "97 98"},
      {by_name + "setfont 0 0 moveto (a) show /new glyphshow", "/a /new"},
      {by_name + "dup /Encoding [ ] put setfont 0 0 moveto (a) show", "/.notdef"},
  });
}

// A glyph is filled without its path where the device takes the points as they are; where the fill flattens them or
// emulates the clip, the path is made. Either way the marks are those of filling the glyph's path, but for the moveto
// that `charpath` leaves at the end.
TEST(Show, AGlyphFillsAsItsPathDoes) {
  // a has a curve, b has straight lines alone, and c makes two moves in a row before its second
  // contour.
  const std::string font = type1_font(
      "/a " + charstring("0 611 hsbw 50 60 rmoveto 400 0 90 170 0 100 rrcurveto -37 -91 rlineto closepath") + "/b " +
      charstring("0 500 hsbw 5 5 rmoveto 90 hlineto 90 vlineto closepath") + "/c " +
      charstring(std::string("0 500 hsbw 5 5 rmoveto 90 hlineto 90 vlineto closepath 9 9 rmoveto 9 60 rmoveto ") +
                 "30 hlineto 30 vlineto closepath"));
  const std::string setup = font + "0.037 scalefont setfont matrix setmatrix ";
  const std::string box = "5 2 20 20 rectclip ";
  const std::regex final_moveto(" M-?[0-9]+,-?[0-9]+$");
  for (const std::string& clip : {std::string(), box}) {
    for (RunSetup device : {RunSetup{}, device_without(DCAP_POLY_CURVES), device_with_clip_mode(DEVCLIP_NONE)}) {
      // Edges are turned off because `show` would add lines that filling a path does not make.
      device.settings = [](PsContext& context) { context.no_glyph_outline = 1; };
      for (const char* text : {"a", "b", "c"}) {
        const auto marks = [&](const std::string& drawing) {
          std::vector<std::string> found;
          const RunResult result = run_postscript(setup + clip + "10.25 3.5 moveto (" + text + ") " + drawing, device);
          for (const std::string& call : result.calls) {
            if (call.starts_with("polygon")) found.push_back(std::regex_replace(call, final_moveto, ""));
            if (call.starts_with("line")) found.push_back(call);
          }
          return found;
        };
        const std::vector<std::string> filled = marks("false charpath fill");
        EXPECT_FALSE(filled.empty()) << clip << text;
        EXPECT_EQ(marks("show"), filled) << clip << text;
      }
    }
  }
}

TEST(Show, SurvivesWhatTheDocumentsProceduresDo) {
  // The save comes before `setfont`, so it is the state without this font that `grestoreall` goes
  // back to, and the result there is Times-Roman.
  const auto glyph = [](const std::string& body) {
    return "/s save def /t (abc) def " + type3_font("pop pop 5 0 setcharwidth " + body) + "setfont" + kAtOrigin;
  };
  // The first procedure shows its own glyph without end and must run into an error. Three glyphs
  // of width 5 reach 15 even if the procedure leaves gsaves open or overwrites the string being
  // shown. In the restore case the procedure discards its own font and then allocates an array,
  // which may take the freed memory. With Courier 2 selected between the two glyphs, the second
  // adds 1 to 500.
  expect_results({
      {glyph("0 0 moveto (a) show") + "{ t show } stopped", "-dict- 97 true"},
      {glyph("gsave gsave newpath") + "t show currentpoint", "15.0 0.0"},
      {glyph("t 2 0 put") + "t show currentpoint", "15.0 0.0"},
      {glyph("stop") + "{ t show } stopped currentpoint", "true 0.0 0.0"},
      {glyph("grestoreall") + "t show currentfont /FontName get", "/Times-Roman"},
      {"/t (abc) def save " + type3_font("pop pop restore 999 array pop") + "setfont 0 0 moveto (a) show", ""},
      {kType1 + "{ pop pop newpath } (ab) kshow", "error: nocurrentpoint"},
      {kType1 + "{ { exit } (ab) kshow } loop", "97 98"},
      {kType1 + "{ pop pop /Courier 2 selectfont } (ab) kshow currentpoint", "501.0 0.0"},
      {kDevice + "{ grestoreall } settransfer { (a) show } stopped clear", ""},
  });
}

}  // namespace
