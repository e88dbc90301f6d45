/*
 * Tests the graphics stack, the line parameters, matrix arithmetic and the capability file by
 * running programs and reading back what they print. Where the device must be told of a change,
 * the log of its calls is read instead, from the erasepage that the program places just before the
 * operator under test.
 */
#include <gmock/gmock.h>

#include "tests/support/postscript.h"

namespace {

using testing::ElementsAre;

TEST(GraphicsStack, PushesPopsAndStopsAtASave) {
  // A gsave level is used up by grestore, but a save level is copied and stays. In the fourth case
  // the first grestore turns 4 back into 3, and the second finds the same save again. With nothing
  // stored, the starting state returns, with width 1.0.
  expect_results({
      {"31 { gsave } repeat 1", "1"},
      {"32 { gsave } repeat", "error: limitcheck"},
      {"5 setlinewidth grestore currentlinewidth", "1.0"},
      {"2 setlinewidth gsave 3 setlinewidth save pop 4 setlinewidth grestore grestore currentlinewidth", "3.0"},
      {"2 setlinewidth save pop 3 setlinewidth gsave gsave grestoreall currentlinewidth", "2.0"},
      {"2 setlinewidth gsave 3 setlinewidth gsave grestoreall currentlinewidth", "2.0"},
      {"5 setlinewidth grestoreall currentlinewidth", "1.0"},
      {kDeviceSpace + "1 1 moveto gsave 5 5 lineto 0.5 setcolor grestore currentpoint currentgray", "1.0 1.0 0.0"},
      {"2 setlinewidth gstate 3 setlinewidth setgstate currentlinewidth", "2.0"},
  });
}

TEST(GraphicsStack, TellsTheDeviceTheClipAndFontOfAStoredState) {
  // The grestore takes the clip and font away again, so setgstate has to send both. The rectangle
  // 1 2 3 4 is x, y, width, height and arrives as corners 1,2 and 4,6.
  const RunResult run = run_postscript(kDeviceSpace +
                                       "gsave 1 2 3 4 rectclip /Courier 10 selectfont gstate grestore "
                                       "/Helvetica 20 selectfont erasepage setgstate");
  const std::vector last(std::ranges::find(run.calls, "page erase") + 1, run.calls.end());
  EXPECT_THAT(last, ElementsAre("clip nonzero 1,2,4,6", "font 0 Courier 10.0 0.0 0.0 10.0"));
}

// The font stays the same in both cases, so the device hears only of the clip.
TEST(GraphicsStack, TellsTheDeviceOnlyTheClipWhenTheStateStaysOrStartsAgain) {
  for (const char* program : {"1 2 3 4 rectclip /Courier 10 selectfont save pop erasepage grestore",
                              "1 2 3 4 rectclip /Courier 10 selectfont erasepage grestore"}) {
    const RunResult run = run_postscript(kDeviceSpace + program);
    const std::vector last(std::ranges::find(run.calls, "page erase") + 1, run.calls.end());
    ASSERT_EQ(last.size(), 1u) << program;
    EXPECT_THAT(last[0], testing::StartsWith("clip ")) << program;
  }
}

TEST(LineParameters, AreCheckedAndHandedBack) {
  // A flatness of 0.1 is raised to 0.2 without an error, while bad dashes, joins and miter limits
  // are refused.
  expect_results({
      {"[3 1] 2 setdash currentdash 0.1 setflat currentflat 2 setlinecap currentlinecap", "[3.0 1.0] 2.0 0.2 2"},
      {"[3 -1] 0 setdash", "error: rangecheck"},
      {"[0 0] 0 setdash", "error: rangecheck"},
      {"[17 { 1 } repeat] 0 setdash", "error: limitcheck"},
      {"0.5 setmiterlimit", "error: rangecheck"},
      {"3 setlinejoin", "error: rangecheck"},
  });
}

TEST(Matrices, CombineInvertAndTransform) {
  // 450 degrees must give exact zeros and ones, like 90. In the second case 1 1 becomes (1 + 1) *
  // 2 and (1 + 1) * 3, while idtransform leaves the translation out and divides 4 and 6 by the
  // scale alone.
  expect_results({
      {kDeviceSpace + "450 rotate matrix currentmatrix", "[0.0 1.0 -1.0 0.0 0.0 0.0]"},
      {kDeviceSpace + "2 3 scale 1 1 translate 1 1 transform 4 6 idtransform", "4.0 6.0 2.0 2.0"},
      {"[2 0 0 4 10 20] 6 array invertmatrix", "[0.5 0.0 0.0 0.25 -5.0 -5.0]"},
      {"1 2 matrix translate [0 1 -1 0 0 0] matrix concatmatrix", "[0.0 1.0 -1.0 0.0 -2.0 1.0]"},
      {"3 4 [1 2 3 4 5 6] transform [1 2 3 4 5 6] itransform", "3.0 4.0"},
      {"[0 0 0 1 0 0] matrix invertmatrix", "error: undefinedresult"},
      {"[1 0 0 1 0 (x)] concat", "error: typecheck"},
      {"5 array currentmatrix", "error: rangecheck"},
  });
}

TEST(Capabilities, AreReadFromTheFile) {
  DevCaps read;
  const RunResult run = run_postscript(
      "matrix defaultmatrix",
      {.capability_file =
           "; comment\r\n72 ; x\n144\n  ; comment\n3300\ncmyk\nGRAY\n2\n1 2 3\n; pen\n4\n5\n6\n1\n10 20\nYes\nno\n",
       .capabilities = [&read](DevCaps& caps) {
         // Copied before the changes below, so the checks see the values as the file gave them.
         read = caps;
         caps.flags |= DCAP_FONTS;
         caps.font_names = {"Times-Roman"};
       }});
  EXPECT_EQ(run.text, "[2.0 0.0 0.0 -2.0 0.0 3300.0]");
  EXPECT_EQ(std::tuple(read.color_model, read.image_color_model, read.dash_limit, read.line_width_limit, read.flags),
            std::tuple(DEVMODEL_RGB, DEVMODEL_GRAY, 5, 6, DCAP_BUTT_CAP));
  // The second pen has one number in the file; its other components are zero.
  EXPECT_THAT(read.pens, ElementsAre(DevColor{1, 2, 3, 0}, DevColor{4, 0, 0, 0}));
  EXPECT_EQ(read.default_clip, (IntBox{10, 20, 100, 100}));
}

}  // namespace
