/*
 * Builds small Type 1 fonts from charstring sources and checks the outlines, widths and errors
 * that come of them. The helpers assemble a program: with_glyph wraps the source of the glyph "a"
 * into a font, subrs and the secrets add entries to its Private dictionary, and kTrace prints the
 * path as numbers. The first tests cover the charstring operators. The later ones show a glyph,
 * change the font in place and trace the glyph again, so that whatever was remembered from the
 * first showing must be checked against the font.
 */
#include <gtest/gtest.h>

#include "tests/support/fonts.h"
#include "tests/support/postscript.h"

namespace {

// Leaves the outline of "a" as whole numbers, with the moveto to the next glyph's origin at its end.
const std::string kTrace = kAtOrigin +
                           "(a) true charpath /whole { cvi exch cvi exch } def { whole /M } { whole /L } { 3 { whole 6 "
                           "2 roll } repeat /C } { } pathforall ";

std::string with_glyph(const std::string& glyph, const std::string& secrets = "") {
  return type1_font("/a " + charstring(glyph), secrets) + "setfont ";
}

std::string trace(const std::string& glyph, const std::string& secrets = "") {
  return with_glyph(glyph, secrets) + kTrace;
}

std::string subrs(std::initializer_list<std::string> sources) {
  std::string text = "/Subrs [ ";
  // The position in the list is the number by which callsubr finds the subroutine.
  for (const std::string& source : sources) text += charstring(source);
  return text + "] ";
}

// The recursion ends at 0 only, so the count must not be negative.
std::string repeated(const std::string& text, int count) { return count ? text + repeated(text, count - 1) : ""; }

const std::string kFlexPoint = " rmoveto 0 2 callothersubr ";

TEST(Charstring, ReadsEveryFormOfNumber) {
  const auto width = [](const std::string& bytes) {
    // The number under test becomes the advance width, which stringwidth reads back without
    // drawing anything.
    return with_glyph("0 " + bytes + " hsbw") + "(a) stringwidth pop cvi";
  };
  // The first byte decides the form. From 32 to 246 it is the value plus 139; 247 to 250 and 251
  // to 254 add a second byte, so 250 255 is 3 * 256 + 255 + 108 = 1131; 255 is followed by 32
  // signed bits. The last quotient is one too large for an integer and comes out as the largest.
  expect_results({
      {width("#32"), "-107"},
      {width("#246"), "107"},
      {width("#247 #0"), "108"},
      {width("#250 #255"), "1131"},
      {width("#251 #0"), "-108"},
      {width("#254 #255"), "-1131"},
      {width("#255 #0 #0 #1 #0"), "256"},
      {width("#255 #255 #255 #255 #255"), "-1"},
      {width("-7 2 div"), "-3"},
      {width("-2147483648 -1 div"), "2147483647"},
  });
}

TEST(Charstring, DrawsFromTheSideBearing) {
  // A closepath shows as a line back to the start of the subpath unless the point is there
  // already, as in the second case. Whatever follows endchar is ignored. Without a moveto, drawing
  // starts at the side bearing.
  expect_results({
      {trace("5 100 hsbw 1 2 hstem 10 vmoveto 20 hlineto 30 vlineto closepath endchar 9 hlineto"),
       "5 10 /M 25 10 /L 25 40 /L 5 10 /L 100 0 /M"},
      {trace("0 9 hsbw 1 hmoveto 4 0 rlineto -4 0 rlineto closepath"), "1 0 /M 5 0 /L 1 0 /L 9 0 /M"},
      {trace("1 2 30 40 sbw 5 hlineto"), "1 2 /M 6 2 /L 30 40 /M"},
      {trace("0 9 hsbw 0 0 rmoveto 1 2 3 4 5 6 rrcurveto 1 2 3 4 vhcurveto 1 2 3 4 hvcurveto"),
       "0 0 /M 1 2 4 6 9 12 /C 9 13 11 16 15 16 /C 16 16 18 19 18 23 /C 9 0 /M"},
      {trace("0 9 hsbw 0 0 0 65 193 seac"), "9 0 /M"},
      {trace("0 9 hsbw 0 callsubr 1 hlineto", subrs({repeated("1 2 hstem ", 500) + "7 vmoveto return"})),
       "0 7 /M 1 7 /L 9 0 /M"},
  });
}

TEST(Charstring, DrawsFlexAsTwoCurves) {
  expect_results(
      {{trace("0 99 hsbw 0 0 rmoveto 0 1 callothersubr 30 0" + kFlexPoint + "-20 0" + kFlexPoint +
              repeated("10 1" + kFlexPoint, 5) + "50 60 5 3 0 callothersubr pop pop setcurrentpoint 1 vlineto"),
        "0 0 /M 10 0 20 1 30 2 /C 40 3 50 4 60 5 /C 60 6 /L 99 0 /M"}});
}

TEST(Charstring, ExchangesNumbersWithOtherSubrs) {
  const std::string glyph = "0 9 hsbw 0 0 rmoveto 3 10 2 4 callothersubr pop pop rlineto";
  // Four null entries fill the numbers 0 to 3, so the procedure answers to number 4, the one the
  // glyph calls.
  const auto fifth = [](const std::string& procedure) { return "/OtherSubrs [ 4 { null } repeat " + procedure + " ]"; };
  // The arguments reach the procedure with 3 on top of 10. In the second case sub leaves 7 and 1.9
  // lies above it, so the first pop gives 1, without its fraction, and the second 7. While a
  // procedure runs, two more dictionaries are open than afterwards, and FontType can be found in
  // them. One that leaves too few results fails, even though the program's own 5 lies below them.
  expect_results({
      {trace(glyph), "0 0 /M 3 10 /L 9 0 /M"},
      {trace(glyph, fifth("{ sub 1.9 }")), "0 0 /M 1 7 /L 9 0 /M"},
      {trace(glyph, fifth("{ FontType countdictstack }")) + "countdictstack", "0 0 /M 5 1 /L 9 0 /M 3"},
      {trace(glyph, fifth("{ 1 0 idiv }")), "error: undefinedresult"},
      {"5 " + trace(glyph, fifth("{ pop }")), "error: invalidfont"},
      {trace(glyph, fifth("{ /Courier 9 selectfont }")), "0 0 /M 3 10 /L 9 0 /M"},
  });
}

TEST(Charstring, ABrokenOneIsAnInvalidFont) {
  const std::string flex = "0 9 hsbw 0 0 rmoveto 0 1 callothersubr ";
  // The cases cover a full stack, missing operands, a division by zero, numbers and operators cut
  // short, subroutines that are absent, of the wrong type or endless, and flex calls out of
  // sequence or with more than seven points.
  for (const std::string& program : {
           trace(repeated("1 ", 25)),
           trace("1 rlineto"),
           trace("1 0 div"),
           trace("#255 #1"),
           trace("#12"),
           trace("pop"),
           trace("0 callsubr"),
           trace("-1 callsubr", subrs({"return"})),
           trace("0 callsubr", subrs({"0 callsubr"})),
           trace("0 callsubr", "/Subrs [ 7 ]"),
           trace("5 3 callothersubr"),
           trace("-1 3 callothersubr"),
           trace("0 2 callothersubr"),
           trace(flex + repeated("1 1" + kFlexPoint, 8)),
           trace(flex + "0 0 callothersubr"),
           trace("endchar", "/lenIV 9"),
           type1_font("/a 7") + "setfont" + kTrace,
       }) {
    EXPECT_EQ(run_postscript(program).text, "error: invalidfont") << program;
  }
}

TEST(Charstring, FollowsLenIV) {
  // The charstring is encoded with the given number of leading bytes, and the font has to say the
  // same in lenIV. A value of -1 reads one made with 4.
  const auto width = [](int len_iv, const std::string& secrets) {
    return type1_font("/a " + charstring("0 9 hsbw", len_iv), secrets) + "setfont (a) stringwidth";
  };
  expect_results(
      {{width(0, "/lenIV 0"), "9.0 0.0"}, {width(1, "/lenIV 1"), "9.0 0.0"}, {width(4, "/lenIV -1"), "9.0 0.0"}});
}

TEST(Charstring, AGlyphShownBeforeFollowsChangesToTheFont) {
  // The font is left open on the dictionary stack, so the cases can name Encoding, CharStrings and
  // Private directly.
  const std::string shown =
      type1_font("/a " + charstring("0 9 hsbw 0 callsubr") + "/b " + charstring("0 8 hsbw"), subrs({"1 hlineto"})) +
      "setfont" + kAtOrigin + "(a) show newpath currentfont begin ";
  // Each putinterval overwrites the bytes of the same string object, so comparing objects would
  // not notice the change. Code 97 is "a". After restore the encoding is the old one again, so the
  // outline of "a" has to return although "b" was shown in between.
  expect_results({
      {shown + kTrace, "0 0 /M 1 0 /L 9 0 /M"},
      {shown + "CharStrings /a get 0 " + charstring("0 7 hsbw 0 callsubr") + "putinterval" + kTrace,
       "0 0 /M 1 0 /L 7 0 /M"},
      {shown + "Private /Subrs get 0 get 0 " + charstring("2 vlineto") + "putinterval" + kTrace,
       "0 0 /M 0 2 /L 9 0 /M"},
      {shown + "Encoding 97 /b put" + kTrace, "8 0 /M"},
      {shown + "Encoding 96 [ /b /b ] putinterval" + kTrace, "8 0 /M"},
      {shown + "save Encoding 97 /b put 0 0 moveto (a) show restore" + kTrace, "0 0 /M 1 0 /L 9 0 /M"},
      {shown + "Encoding 97 /none put" + kTrace, "0 0 /M"},
      {shown + "Encoding 97 null put CharStrings /.notdef " + charstring("0 3 hsbw") + "put" + kTrace, "3 0 /M"},
  });
  // The bytes of each subroutine a glyph called are checked against its own, the later ones as well as the first.
  const std::string two_subrs = type1_font("/a " + charstring("0 9 hsbw 0 callsubr 1 callsubr"),
                                           subrs({"1 hlineto return", "2 vlineto return"})) +
                                "setfont" + kAtOrigin + "(a) show newpath currentfont /Private get /Subrs get ";
  // Changing the second subroutine turns the line up by 2 into one to the right, which ends at
  // 2,0. Changing the first moves the start of the second line as well, to 4,0.
  expect_results({
      {two_subrs + "pop" + kTrace, "0 0 /M 1 0 /L 1 2 /L 9 0 /M"},
      {two_subrs + "1 get 0 " + charstring("1 hlineto return") + "putinterval" + kTrace, "0 0 /M 1 0 /L 2 0 /L 9 0 /M"},
      {two_subrs + "0 get 0 " + charstring("4 hlineto return") + "putinterval" + kTrace, "0 0 /M 4 0 /L 4 2 /L 9 0 /M"},
  });
}

TEST(Charstring, ACodeShownBeforeFollowsChangesToCharStrings) {
  const std::string shown = type1_font("/a " + charstring("0 9 hsbw") + "/b " + charstring("0 8 hsbw") + "/.notdef " +
                                       charstring("0 3 hsbw")) +
                            "setfont" + kAtOrigin + "(a) show newpath currentfont begin ";
  // Here the entries change and not their bytes. A name without an entry falls back to .notdef,
  // whose width is 3, and a whole new dictionary must be noticed too.
  expect_results({
      {shown + kTrace, "9 0 /M"},
      {shown + "CharStrings /a CharStrings /b get put" + kTrace, "8 0 /M"},
      {shown + "CharStrings /a undef" + kTrace, "3 0 /M"},
      {shown + "/CharStrings << /a " + charstring("0 7 hsbw") + ">> def" + kTrace, "7 0 /M"},
      // A name that was not there is looked for again once it has been added.
      {shown + "CharStrings /a undef 0 0 moveto (a) show CharStrings /a " + charstring("0 6 hsbw") + "put" + kTrace,
       "6 0 /M"},
  });
}

TEST(Charstring, FontsShownInTurnEachFindTheirOwnGlyphs) {
  // More fonts than are remembered at once, each shown twice, and the first of them again.
  std::string fonts, shown, widths;
  for (int i = 1; i <= 10; ++i) {
    fonts +=
        "/F" + std::to_string(i) + " " + type1_font("/a " + charstring("0 " + std::to_string(i) + " hsbw")) + "def ";
    // Each font has its number as the width of "a", so showing the letter twice from 0 leaves the
    // point at twice that number. A glyph taken from another font would give a different sum.
    shown += "F" + std::to_string(i) + " setfont 0 0 moveto (aa) show currentpoint pop cvi ";
    widths += std::to_string(2 * i) + " ";
  }
  expect_results({{fonts + kAtOrigin + shown + shown + "F1 setfont" + kTrace, widths + widths + "1 0 /M"}});
}

TEST(Charstring, ManyGlyphsShownBeforeEachFollowTheirOwnCharstring) {
  // More glyphs than the first room for them, each with its own width, so that they are kept and found again after
  // the room has grown.
  std::string glyphs, letters;
  for (int i = 0; i < 52; ++i) {
    // The letters run from a to z and then from A to Z, with widths from 1 to 52.
    const char letter = static_cast<char>(i < 26 ? 'a' + i : 'A' + i - 26);
    glyphs += std::string("/") + letter + " " + charstring("0 " + std::to_string(i + 1) + " hsbw 1 hlineto endchar");
    letters += letter;
  }
  // The new width of 99 still fits into one byte, as the 2 did, so the replacement is as long as
  // the charstring of "b" that it overwrites.
  const std::string shown = type1_font(glyphs) + "setfont 0 0 moveto (" + letters + ") true charpath newpath " +
                            "currentfont /CharStrings get /b get 0 " + charstring("0 99 hsbw 1 hlineto endchar") +
                            "putinterval 0 0 moveto (" + letters + ") true charpath newpath ";
  // The neighbours at both ends keep their widths of 1 and 52, and only "b" has changed.
  expect_results({{shown + "(a) stringwidth pop cvi (b) stringwidth pop cvi (Z) stringwidth pop cvi", "1 99 52"}});
}

}  // namespace
