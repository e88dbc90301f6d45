/*
 * Checks how composite fonts decode strings, fail, measure and scale. composite() builds a Type 0
 * dictionary whose descendants report themselves on the operand stack, and shown() wraps it in a
 * program that shows one string. The tests pair such programs with the text they must leave, so a
 * decoding mistake appears as a wrong font number or code.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fonts.h"
#include "tests/support/postscript.h"

namespace {

// Descendant n leaves n and the code on the stack, and its glyphs are n + 1 wide.
std::string composite(const std::string& entries) {
  // The caller's entries come last so that they replace the defaults before them, as `/Encoding [
  // 7 ]` does.
  return "<< /FontType 0 /FontMatrix matrix /Encoding [ 0 1 299 { } for ] /FDepVector [ 0 1 299 { " +
         type3_font("exch /Number get dup 1 add 0 setcharwidth exch") + "dup /Number 4 -1 roll put } for ] " + entries +
         " >> ";
}

std::string shown(const std::string& entries, const std::string& string) {
  return composite(entries) + "setfont" + kAtOrigin + string + " show";
}

// Type 5 splits 16 bits into 9 and 7: 0x0181 is 385, or 3 * 128 + 1, so font 3 and code 1. With
// SubsVector <006464> the first two fonts take 100 codes each, so 0xfa, 250, is code 50 of font 2.
// In type 7 a doubled escape adds 256, so <ffff02> selects font 258.
TEST(Composite, DecodesByItsMapType) {
  expect_results({
      {shown("/FMapType 2", "<00410142>"), "0 65 1 66"},
      {shown("/FMapType 2 /Encoding [ 7 ]", "<0041>"), "7 65"},
      {shown("/FMapType 3 /EscChar 255", "<41ff014243>"), "0 65 1 66 1 67"},
      {shown("/FMapType 4", "<c141>"), "1 65 0 65"},
      {shown("/FMapType 5", "<0181>"), "3 1"},
      {shown("/FMapType 6 /SubsVector <006464>", "<6396fa>"), "0 99 1 50 2 50"},
      {shown("/FMapType 6 /SubsVector <010100>", "<0141>"), "1 65"},
      {shown("/FMapType 7 /EscChar 255", "<ffff0241ff0142>"), "258 65 1 66"},
      {shown("/FMapType 8 /ShiftOut 14 /ShiftIn 15", "<410e420f43>"), "0 65 1 66 0 67"},
      {shown("/FMapType 9", "(ab)"), ""},
  });
}

// The last case puts the font into its own descendant vector; the descent has to end in
// invalidfont.
TEST(Composite, RefusesBrokenStringsAndFonts) {
  expect_results({
      {shown("/FMapType 2", "<004100>"), "error: rangecheck"},
      {shown("/FMapType 7 /EscChar 255", "<41ffff>"), "error: rangecheck"},
      {shown("/FMapType 3", "(a)"), "error: invalidfont"},
      {shown("/FMapType 6 /SubsVector <ff>", "(a)"), "error: invalidfont"},
      {shown("/FMapType 6 /SubsVector <0101>", "(aa)"), "error: invalidfont"},
      {shown("/FMapType 4 /Encoding [ 0 ]", "<80>"), "error: invalidfont"},
      {shown("/FMapType 4 /Encoding [ 300 ]", "(a)"), "error: invalidfont"},
      {shown("/FMapType 4 /FDepVector [ 7 ]", "(a)"), "error: invalidfont"},
      {composite("/FMapType 4") + "dup dup /FDepVector get exch 0 exch put setfont" + kAtOrigin +
           "{ (a) show } stopped $error /errorname get currentfont /FontType get",
       "(a) true /invalidfont 0"},
  });
}

TEST(Composite, ServesEveryOperatorAndScalesItsDescendants) {
  // The glyphs are 1, 2 and 2 wide, times 10, so 50. The mark lets `cleartomark` drop what the
  // glyph procedures push.
  const std::string font =
      composite("/FMapType 2") + "10 scalefont setfont" + kAtOrigin + "/s <004101420143> def mark ";
  const std::string where = " cleartomark currentpoint currentfont /FontType get";
  // xshow wants a number for each of the six bytes but uses three, 1 + 2 + 4. kshow calls its
  // procedure only between characters of one descendant, so just 66 67 is added to 50 0.
  expect_results({
      {font + "s show" + where, "50.0 0.0 0"},
      {font + "s true charpath" + where, "50.0 0.0 0"},
      {font + "s stringwidth rmoveto" + where, "50.0 0.0 0"},
      {font + "0 7 66 1 0 s awidthshow" + where, "53.0 7.0 0"},
      {font + "s [ 1 2 4 8 16 32 ] xshow" + where, "7.0 0.0 0"},
      {font + "s [ 1 2 4 8 16 ] xshow", "error: rangecheck"},
      {font + "{ rmoveto } s cshow" + where, "50.0 0.0 0"},
      {font + "{ rmoveto } s kshow" + where, "116.0 67.0 0"},
      {font + "/a glyphshow", "error: invalidfont"},
      {composite("/FMapType 4 /FontMatrix [ 3 0 0 3 0 0 ] /FDepVector [ " + composite("/FMapType 4") +
                 "2 scalefont ]") +
           "setfont (a) stringwidth",
       "0 97 6.0 0.0"},
  });
}

TEST(Composite, ScalesADeviceFont) {
  const RunResult result = run_postscript(composite("/FMapType 2 /FDepVector [ /Courier findfont ]") +
                                          "70 scalefont setfont" + kAtOrigin + "<00610062> show");
  EXPECT_THAT(result.calls, testing::IsSupersetOf({"font 0 Courier 70.0 0.0 0.0 70.0", "text 0,0 (ab)"}));
}

}  // namespace
