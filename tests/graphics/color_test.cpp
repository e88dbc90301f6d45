/*
 * Follows a colour from the operator that sets it to the four numbers in the fill that the device
 * receives. The colour space tests compare the text a program leaves after converting or reading
 * back a colour. The device colour tests fill a rectangle and take the colour from the recorded
 * polygon call, and a capability function can change the device's model or pens before the run.
 * Several programs count how often their procedures run, which shows when a colour is computed
 * anew.
 */
#include <gtest/gtest.h>

#include "tests/support/postscript.h"

namespace {

// The colour with which a fill reaches the device.
std::string painted(const std::string& program, std::function<void(DevCaps&)> capabilities = {}) {
  const RunResult run = run_postscript(program + " 0 0 9 9 rectfill", {.capabilities = capabilities});
  // A rectfill arrives as a polygon call whose third word is the colour. If an error kept the fill
  // from happening, at(0) throws and the test fails.
  std::istringstream call(run.calls_of("polygon").at(0));
  std::string word, rule, color;
  call >> word >> rule >> color;
  return color;
}

// Returns a change to the capabilities. It captures by value because it runs after this function
// has returned. Without fixed pens the device is given a colour table instead.
auto pens(DevColorModel model, int count, std::vector<DevColor> fixed = {}) {
  return [=](DevCaps& caps) {
    caps.flags = (caps.flags & ~DCAP_INTENSITY) | (fixed.empty() ? uint32_t{DCAP_COLOR_TABLE} : 0);
    caps.color_model = model;
    caps.pen_count = count;
    caps.pens = fixed;
  };
}

// In the second case red is 1 - (0.5 + 0.25) = 0.25, green 1 - 0.25 = 0.75, and blue stops at 0.
// In the third the inks are 0.5, 0.5 and 1: black is their minimum, 0.5, and half of it is removed
// from each, leaving 0.25, 0.25 and 0.75. The index 99 is cut to the highest entry, 1.
TEST(ColorSpaces, ConvertBetweenModels) {
  expect_results({
      {"1.5 0 0 setrgbcolor currentcolor currentcmykcolor currentgray", "1 0 0 0.0 1.0 1.0 0.0 0.3"},
      {"0.5 0 1 0.25 setcmykcolor currentrgbcolor", "0.25 0.75 0.0"},
      {"{ } setblackgeneration { 2 div } setundercolorremoval 0.5 0.5 0 setrgbcolor currentcmykcolor",
       "0.25 0.25 0.75 0.5"},
      {"0.5 1 1 sethsbcolor currentrgbcolor currenthsbcolor currentcolorspace", "0.0 1.0 1.0 0.5 1.0 1.0 [/DeviceRGB]"},
      {"[/Separation /Ink /DeviceRGB { 0 1 }] setcolorspace 0.5 setcolor currentrgbcolor", "0.5 0.0 1.0"},
      {"[/Indexed /DeviceGray 4 { 4 div }] setcolorspace 1 setcolor currentgray", "0.25"},
      {"[/Indexed /DeviceRGB 1 <FF0000 00FF00>] setcolorspace 99 setcolor currentrgbcolor", "0.0 1.0 0.0"},
      {"[/Indexed /DeviceGray 1 (ab)] setcolorspace currentcolorspace", "[/Indexed [/DeviceGray] 1 (ab)]"},
      {"[/CIEBasedA 1 dict] setcolorspace 0.5 setcolor currentrgbcolor", "0.5 0.5 0.5"},
      {"[/Pattern /DeviceGray] setcolorspace 0.5 << /PaintType 2 >> setcolor currentcolor", "0.5 -dict-"},
  });
}

// An RGB table up to index 1 needs 2 * 3 = 6 bytes, and <FF0000> has three. The last procedure
// leaves two numbers where CMYK needs four.
TEST(ColorSpaces, RefuseBadDescriptions) {
  expect_results({
      {"/NoSuchSpace setcolorspace", "error: typecheck"},
      {"[] setcolorspace", "error: typecheck"},
      {"[/Indexed /DeviceRGB] setcolorspace", "error: rangecheck"},
      {"[/Indexed /DeviceRGB 4096 { }] setcolorspace", "error: rangecheck"},
      {"[/Indexed /DeviceRGB 1 <FF0000>] setcolorspace", "error: rangecheck"},
      {"[/Pattern /Pattern] setcolorspace", "error: typecheck"},
      {"[/Separation /Ink /DeviceCMYK { 0 }] setcolorspace currentgray", "error: stackunderflow"},
  });
}

// Each procedure changes the graphics state that holds it while it is still running, so the
// interpreter must keep it alive until it ends. The results come from the procedure, not from the
// gray set inside: an initial tint of 1 halved is 0.5, and index 1 over 4 is 0.25.
TEST(ColorSpaces, SurviveProceduresThatReplaceThem) {
  expect_results({
      {"gsave [/Separation /Ink /DeviceGray { grestoreall 0 setgray 2 div }] setcolorspace currentgray", "0.5"},
      {"[/Indexed /DeviceGray 4 { 0 setgray 4 div }] setcolorspace 1 setcolor currentgray", "0.25"},
      {"gsave { grestore { } settransfer } settransfer 0 0 9 9 rectfill", ""},
  });
}

// Transfer functions work on light, so an ink is inverted before and after. Full yellow enters the
// third function as 0, comes out as 9, is limited to 1 and ends as no ink. Black enters the fourth
// as 1 and leaves as 0.5, which is 127 of 255.
TEST(DeviceColor, PassesThroughTheTransferFunctions) {
  EXPECT_EQ(painted("1 0 0 setrgbcolor"), "0,255,255,0");
  EXPECT_EQ(painted("{ } { } { pop 9 } { pop 0.5 } setcolortransfer 1 0 0 setrgbcolor"), "0,255,0,127");
  EXPECT_EQ(painted("0.5 setgray", [](DevCaps& caps) { caps.color_model = DEVMODEL_RGB; }), "127,127,127,0");
}

// The colours of every fill of a program, and what it leaves on the stack.
std::string colors_and_stack(const std::string& program, std::function<void(DevCaps&)> capabilities = {}) {
  const RunResult run = run_postscript(program, {.capabilities = capabilities});
  std::string result;
  for (const std::string& call : run.calls_of("polygon")) {
    std::istringstream words(call);
    std::string word, rule, color;
    words >> word >> rule >> color;
    result += color + " ";
  }
  // A blank follows each colour, so an expected text ends with one when the stack is empty.
  return result + run.text;
}

// A colour that no procedure takes part in is remembered from one mark to the next; each of these changes one thing
// that it comes from, and the procedures run for every mark.
TEST(DeviceColor, IsWorkedOutAgainWhenAnythingThatItComesFromChanges) {
  const std::string fill = " 0 0 9 9 rectfill ";
  EXPECT_EQ(colors_and_stack("1 0 0 setrgbcolor" + fill + fill + "0 1 0 setrgbcolor" + fill + "1 setgray" + fill),
            "0,255,255,0 0,255,255,0 255,0,255,0 0,0,0,0 ");
  EXPECT_EQ(colors_and_stack("1 0 0 setrgbcolor" + fill + "{ pop 1 } settransfer" + fill + "{ } settransfer" + fill),
            "0,255,255,0 0,0,0,0 0,255,255,0 ");
  // Four functions, one for each ink, run for each of two fills, which makes 8. The procedure
  // returns its operand unchanged, so the colour stays the same.
  EXPECT_EQ(colors_and_stack("/n 0 def 1 0 0 setrgbcolor { /n n 1 add def } dup dup dup setcolortransfer" + fill +
                             fill + "n"),
            "0,255,255,0 0,255,255,0 8");
  // The tint procedure runs once for each fill and not when the space or the colour is set, so the
  // count is 2.
  EXPECT_EQ(colors_and_stack("/n 0 def [/Separation /Ink /DeviceGray { /n n 1 add def }] setcolorspace 0.5 setcolor" +
                             fill + fill + "n"),
            "0,0,0,127 0,0,0,127 2");
  // Cyan has no ink common to all three, so its black was already 0 and the new function changes
  // nothing.
  EXPECT_EQ(colors_and_stack("0 1 1 setrgbcolor" + fill + "{ pop 0 } setblackgeneration" + fill),
            "255,0,0,0 255,0,0,0 ");
  EXPECT_EQ(colors_and_stack("0 setgray" + fill + "{ pop 0.5 } setundercolorremoval 0 setgray" + fill),
            "0,0,0,255 0,0,0,255 ");
  // Devices of another model, in the same process, after a fill in the same colour in the default one.
  EXPECT_EQ(colors_and_stack("1 0 0 setrgbcolor" + fill), "0,255,255,0 ");
  EXPECT_EQ(colors_and_stack("1 0 0 setrgbcolor" + fill, [](DevCaps& caps) { caps.color_model = DEVMODEL_RGB; }),
            "255,0,0,0 ");
  // Red weighs 0.3 in gray, and 0.3 * 255 = 76.5 is cut to 76.
  EXPECT_EQ(colors_and_stack("1 0 0 setrgbcolor" + fill, [](DevCaps& caps) { caps.color_model = DEVMODEL_GRAY; }),
            "76,0,0,0 ");
}

// The transfer function in the second case would fail if it ran, and no fill would arrive. Getting
// zeros shows that it is skipped.
TEST(DeviceColor, IsLeftOutInAModelThatTheInterpreterDoesNotKnow) {
  const auto unknown_model = [](DevCaps& caps) { caps.color_model = static_cast<DevColorModel>(7); };
  EXPECT_EQ(painted("0.5 setgray", unknown_model), "0,0,0,0");
  EXPECT_EQ(painted("{ 1 0 div } settransfer 0.5 setgray", unknown_model), "0,0,0,0");
}

// The pen number replaces the first component and the rest stay: blue is 0,0,255,0 and arrives as
// 180,0,255,0. With fixed pens red takes the closer one, number 1. Nine pens are too few for RGB
// here, and start-up fails before any program runs.
TEST(DeviceColor, BecomesAPenWhereTheDeviceNeedsOne) {
  EXPECT_EQ(painted("0 0 1 setrgbcolor", pens(DEVMODEL_RGB, 256)), "180,0,255,0");
  EXPECT_EQ(painted("1 setgray", pens(DEVMODEL_RGB, 216)), "124,255,255,0");
  EXPECT_EQ(painted("0 setgray", pens(DEVMODEL_CMYK, 256)), "255,0,0,255");
  EXPECT_EQ(painted("1 setgray", pens(DEVMODEL_GRAY, 16)), "15,0,0,0");
  EXPECT_EQ(painted("1 0 0 setrgbcolor", pens(DEVMODEL_RGB, 2, {{0, 0, 0}, {200, 9, 9}})), "1,0,0,0");
  EXPECT_EQ(run_postscript("", {.capabilities = pens(DEVMODEL_RGB, 9)}).text, "Fatal error: initializing graphics");
}

}  // namespace
