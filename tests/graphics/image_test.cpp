/*
 * Sends images and masks through the interpreter and checks the calls the device receives: a begin
 * with mode, size and corners, the rows in hexadecimal, and an end. transcript keeps the whole
 * sequence, for tests of placement, emulation and order, while expect_rows reduces it to modes and
 * rows, for tests of sample conversion and data sources. Text after the rows is what the program
 * left, which shows whether the reader stopped at the right byte of its source.
 */
#include <gtest/gtest.h>

#include "tests/support/postscript.h"

namespace {

// The dictionary operand of a one-row image in the current colour space; `more` adds or replaces entries.
std::string dictionary(int width, int bits, const std::string& source, const std::string& more = "") {
  // The extra entries come last because a later key replaces an earlier one in the same
  // dictionary.
  return "<< /Width " + std::to_string(width) + " /Height 1 /ImageMatrix matrix /BitsPerComponent " +
         std::to_string(bits) + " /DataSource " + source + " " + more + " >> ";
}

// All calls but those about the clip and the font, and then the result, with a bar after each call.
std::string transcript(const std::string& program, const RunSetup& setup = {}) {
  const RunResult result = run_postscript(kDeviceSpace + program, setup);
  std::string text;
  for (const std::string& call : result.calls)
    text += call.starts_with("clip") || call.starts_with("font") ? "" : call + "|";
  return text + result.text;
}

// Each case gives the mode of its image, its rows in hexadecimal, and then whatever the program leaves.
void expect_rows(std::initializer_list<Expectation> cases, const RunSetup& setup = {}) {
  for (const auto& [program, expected] : cases) {
    const RunResult result = run_postscript(kDeviceSpace + program, setup);
    std::string text;
    // The mode is the word after "image", so "image -1 9x2 ..." adds "-1:". The cut at 3 keeps the
    // space before each row's digits.
    for (const std::string& call : result.calls) {
      if (call.starts_with("row")) text += call.substr(3);
      if (call.starts_with("image") && call != "image end") text += call.substr(6, call.find(' ', 6) - 6) + ":";
    }
    EXPECT_EQ(text + (result.text.empty() ? "" : " " + result.text), expected) << program;
  }
}

RunSetup device_without(uint32_t flags) {
  return {.capabilities = [flags](DevCaps& caps) { caps.flags &= ~flags; }};
}

RunSetup device_with_images_in(DevColorModel model) {
  return {.capabilities = [model](DevCaps& caps) { caps.image_color_model = model; }};
}

const std::string kPalette = "[/Indexed /DeviceRGB 2 <e00000 00e000 0000e0>] setcolorspace ";

TEST(Images, ArePlacedByTheirFourCorners) {
  // The image matrix is inverted first: image corner 0,0 is user point 0,1, which the concatenated
  // matrix takes to 90,50. The corners follow in the order origin, end of first row, start of last
  // row, opposite corner.
  EXPECT_EQ(transcript("[0 10 -10 0 100 50] concat 2 1 8 [1 0 0 -1 0 1] <1020> image"),
            "image 1 2x1 90,50 90,70 100,50 100,70|row 101010202020|image end|");
}

TEST(Images, UnpackEveryDepthAndLayout) {
  // Samples are stretched to eight bits: the two-bit values 0 to 3 in 1b become 00, 55, aa and ff,
  // and twelve-bit 123 becomes 12. Each row starts on a new byte, so the low halves of 1f and 2f
  // are skipped. For CMYK, black is added to each ink before it is taken from ff: 10 and 30 give
  // bf, while f0 and 30 pass the limit and give 00.
  expect_rows({
      {"4 1 2 matrix <1b> image", "1: 000000555555aaaaaaffffff"},
      {"1 2 4 matrix <1f 2f> image", "1: 111111 222222"},
      {"2 1 12 matrix <fff123> image", "1: ffffff121212"},
      {"1 1 12 matrix <123456789f> false 3 colorimage", "1: 124578"},
      {"2 1 8 matrix <010203040506> false 3 colorimage", "1: 010203040506"},
      {"2 1 4 matrix <12> <34> {<56>} true 3 colorimage", "1: 113355224466"},
      {"1 1 8 matrix <1020f030> false 4 colorimage", "1: bfaf00"},
      {"2 1 1 matrix <40> false 1 colorimage", "1: 000000ffffff"},
      {"/DeviceRGB setcolorspace" + dictionary(2, 1, "<8c>") + "image", "1: ff000000ffff"},
      {"/DeviceRGB setcolorspace" + dictionary(1, 8, "[<01> <02> <03>]", "/MultipleDataSources true") + "image",
       "1: 010203"},
  });
}

TEST(Images, SendMasksAndBlackAndWhiteAsBits) {
  // Mode 0 is a mask, -1 black and white bits, 1 full samples. At nine pixels a row has two bytes,
  // and the seven unused bits are cleared: f0ff becomes f080. A Decode of 0.2 makes a gray of 33,
  // which bits can't carry, so that image goes out in mode 1.
  expect_rows({
      {"8 1 true matrix <f0> imagemask", "0: f0"},
      {"8 1 false matrix <f0> imagemask", "0: 0f"},
      {"/DeviceRGB setcolorspace" + dictionary(8, 1, "<f0>", "/Decode [0 1]") + "imagemask", "0: 0f"},
      {dictionary(8, 1, "<f0>", "/Decode [1.0 0]") + "imagemask", "0: f0"},
      {dictionary(8, 1, "<f0>") + "imagemask", "0: f0"},
      {"9 2 1 matrix <f0ff 0f7f> image", "-1: f080 0f00"},
      {dictionary(8, 1, "<f0>", "/Decode [1 0]") + "image", "-1: 0f"},
      {"{1 exch sub} settransfer 8 1 1 matrix <f0> image", "-1: 0f"},
      {dictionary(2, 1, "<40>", "/Decode [0.2 1]") + "image", "1: 333333ffffff"},
  });
  expect_rows({{"2 1 1 matrix <40> image", "1: 000000ffffff"}}, device_without(DCAP_MONO_IMAGE));
}

TEST(Images, ApplyDecodeColorSpaceAndTransfer) {
  const std::string spot = "[/Separation /Spot /DeviceRGB {0 0}] setcolorspace ";
  // Decoded values are held within range: 99 * 16 / 255 is above 1 and gives ff. For palettes
  // Decode yields the index itself, so [2 0] turns bits 0 and 1 into entries 2 and 0. The failing
  // tint procedure shows its error after the image has begun but before a row.
  expect_rows({
      {"/DeviceRGB setcolorspace" + dictionary(1, 8, "<101010>", "/Decode [1 0 0 1 0 99]") + "image", "1: ef10ff"},
      {kPalette + "1 setcolor" + dictionary(2, 2, "<80>") + "image currentcolor", "1: 0000e0e00000 1"},
      {kPalette + dictionary(2, 1, "<40>", "/Decode [0 1]") + "image", "1: e0000000e000"},
      {kPalette + dictionary(2, 1, "<40>", "/Decode [2 0]") + "image", "1: 0000e0e00000"},
      {"[/Indexed /DeviceGray 4095 {4095 div}] setcolorspace" + dictionary(2, 12, "<fff800>") + "image",
       "1: ffffff7f7f7f"},
      {spot + dictionary(2, 1, "<40>") + "image", "1: 000000ff0000"},
      {"[/CIEBasedABC 0 dict] setcolorspace" + dictionary(1, 8, "<010203>") + "image", "1: 010203"},
      {"{pop 0} {} {1 exch sub} {pop 1} setcolortransfer 1 1 8 matrix <102030> false 3 colorimage", "1: 0020cf"},
      {"[/Separation /Spot /DeviceGray {bad}] setcolorspace" + dictionary(1, 8, "<00>") + "image",
       "1: error: undefined"},
  });
}

TEST(Images, FollowTheDevicesModel) {
  const std::string gray = "1 1 8 matrix <40> image", rgb = "1 1 8 matrix <ff0080> false 3 colorimage",
                    cmyk = "1 1 8 matrix <00ff0010> false 4 colorimage",
                    indexed = kPalette + dictionary(1, 8, "<01>") + "image";
  expect_rows({{gray, "1: 000000bf"}, {rgb, "1: 00ff7f00"}, {cmyk, "1: 00ff0010"}},
              device_with_images_in(DEVMODEL_CMYK));
  // Gray weighs red, green and blue by 0.30, 0.59 and 0.11. CMYK goes through RGB first: 00ff0010
  // is ef00ef, and 0.41 * 239 gives 97, or 61 hexadecimal.
  expect_rows({{gray, "1: 40"}, {rgb, "1: 5a"}, {cmyk, "1: 61"}, {indexed, "1: 84"}},
              device_with_images_in(DEVMODEL_GRAY));
  // Without intensities a sample is sent as the number of the closest pen: gray 40 is black 191,
  // nearest to the pen with 200.
  const auto with_pens = [](DevCaps& caps) {
    caps.flags &= ~DCAP_IMAGE_INTENSITY;
    caps.pens = {{0, 0, 0, 0}, {0, 255, 128, 0}, {0, 0, 0, 200}};
    caps.pen_count = 3;
  };
  expect_rows({{gray, "2: 0200"}, {rgb, "2: 0100"}}, {.capabilities = with_pens});
}

TEST(Images, ReadStringsProceduresAndFiles) {
  // A string that runs out is started again, so abc fills three rows of two bytes as 6162 6361
  // 6263. A file is read just as far as needed: after ab the 7 is run as program text. The null
  // device must consume the same bytes, but an empty image does not call its procedure at all.
  expect_rows({
      {"16 3 true matrix {(abc)} imagemask", "0: 6162 6361 6263"},
      {"16 2 true matrix (abc) imagemask", "0: 6162 6361"},
      {"(bc) () (a) 16 2 true matrix {} imagemask", "0: 6100 6263"},
      {"8 2 true matrix currentfile imagemask ab7", "0: 61 62 7"},
      {"8 2 true matrix (61>) /ASCIIHexDecode filter imagemask", "0: 61 error: ioerror"},
      {"8 1 true matrix () imagemask", "0: error: ioerror"},
      {"8 1 true matrix {7} imagemask", "0: error: typecheck"},
      {"0 10 3 matrix {bad} image count", " 0"},
      {"nulldevice 8 2 true matrix currentfile imagemask ab7", " 7"},
  });
}

TEST(Images, LeaveTheProgramBehindTheirEndMarkers) {
  const std::string hex = "/ASCIIHexDecode filter ", mask = "8 1 true matrix currentfile ";
  // One byte is enough for the mask, yet 62 63 > still lies ahead in the program. The filter is
  // read to its end marker so that execution goes on at 7; otherwise the leftover digits would run
  // as program text.
  expect_rows({
      {mask + hex + "imagemask 61 62 63 > 7", "0: 61 7"},
      {mask + hex + "/RunLengthDecode filter imagemask 0061 0062 80 00 > 7", "0: 61 7"},
      {mask + hex + "/RunLengthDecode filter imagemask 0061 > 7", "0: 61 7"},  // no end marker of its own
      {mask + hex + "imagemask 61 junk > 7", "0: 61 error: ioerror"},
      {mask + "0 (%end) /SubFileDecode filter " + hex + "imagemask 61> junk %end 7", "0: 61 7"},
      {mask + "<< /K -1 /Columns 8 >> /CCITTFaxDecode filter imagemask " + std::string("\xC0\x04\x00\x40", 4) + "7",
       "0: ff 7"},
      {"1 1 8 matrix currentfile " + hex + "dup dup true 3 colorimage 010203 > 7", "1: 010203 7"},
      // The filter that is being executed is not flushed, nor what lies below it.
      {"currentfile 0 (%end) /SubFileDecode filter cvx exec " + mask + hex + "imagemask 61> 7 %end 8", "0: 61 7 8"},
      {"currentfile 0 (%end) /SubFileDecode filter cvx exec " + mask + "imagemask a7 %end 8", "0: 61 7 8"},
  });
}

TEST(Images, CheckTheirOperands) {
  // The huge width must be refused as too large to hold, without the row size wrapping round to a
  // small number.
  expect_results({
      {"1 8 matrix (a) image", "error: stackunderflow"},
      {"1 1 8 matrix [1] image", "error: typecheck"},
      {"1 1 8 matrix cvx (a) image", "error: typecheck"},
      {"1 1 8 [1 0] (a) image", "error: typecheck"},
      {"1 1 1 matrix (a) imagemask", "error: typecheck"},
      {"1 -1 8 matrix (a) image", "error: rangecheck"},
      {"1 1 16 matrix (a) image", "error: rangecheck"},
      {"1 1 8 matrix (a) false 2 colorimage", "error: rangecheck"},
      {"1 1 8 [0 0 0 0 0 0] (a) image", "error: undefinedresult"},
      {"2147483647 1 12 matrix (a) false 4 colorimage", "error: sysmem"},
      {dictionary(1, 8, "(a)") + "dup /Height undef image", "error: typecheck"},
      {dictionary(1, 8, "[(a) (b)]", "/MultipleDataSources true") + "image", "error: typecheck"},
      {dictionary(1, 8, "[7]", "/MultipleDataSources true") + "image", "error: typecheck"},
      {dictionary(1, 8, "(a)", "/Decode [0]") + "image", "error: rangecheck"},
      {dictionary(1, 8, "(a)", "/Decode [0 /a]") + "image", "error: typecheck"},
      {dictionary(1, 8, "(a)") + "imagemask", "error: rangecheck"},
      {"/Pattern setcolorspace" + dictionary(1, 8, "(a)") + "image", "error: unregistered"},
  });
}

TEST(Images, AreEmulatedRunByRun) {
  // A run of equal samples is filled as a polygon and then outlined. The samples 0a 0a 14 14 make
  // two runs, split at 2, with black 245 and 235.
  const auto run = [](const std::string& color, int left, int right) {
    const std::string l = std::to_string(left), r = std::to_string(right);
    const std::string points = " M" + l + ",0 L" + r + ",0 L" + r + ",1 L" + l + ",1 L" + l + ",0|";
    return "polygon nonzero " + color + points + "line 1 " + color + points;
  };
  const RunSetup plain = device_without(DCAP_IMAGE | DCAP_IMAGEMASK);
  // The device takes images in RGB but polygons in CMYK.
  EXPECT_EQ(transcript("4 1 8 matrix <0a0a1414> image", plain),
            run("245,245,245,0", 0, 2) + run("235,235,235,0", 2, 4));
  EXPECT_EQ(transcript("9 1 1 matrix <0080> image", plain), run("0,0,0,255", 0, 8) + run("0,0,0,0", 8, 9));
  EXPECT_EQ(transcript("1 0 0 0 setcmykcolor 7 1 false matrix <9c> imagemask", plain),
            run("255,0,0,0", 1, 3) + run("255,0,0,0", 6, 7));

  const RunSetup refusing{.device = [](int code, void*) { return std::optional<int>(code == DEV_IMAGEBEGIN); }};
  const std::string mask = "1 1 true matrix <80> imagemask ", begin = "image 0 1x1 0,0 1,0 0,1 1,1|";
  EXPECT_EQ(transcript("setimagefill " + mask + mask, refusing),
            begin + "row 80|image end|" + begin + run("0,0,0,255", 0, 1));
}

TEST(Images, EndEvenWhenTheyFail) {
  const std::string begin = "image 0 8x2 0,0 8,0 0,2 8,2|";
  // Once an image has begun, the device gets its end whether the procedure stops, the data are bad
  // or the device refuses a row.
  EXPECT_EQ(transcript("8 2 true matrix {stop} imagemask"), begin + "image end|stopped");
  EXPECT_EQ(transcript("8 2 true matrix (61z) /ASCIIHexDecode filter imagemask"),
            begin + "row 61|image end|error: ioerror");
  for (const DeviceCode refused : {DEV_IMAGEROW, DEV_IMAGEEND}) {
    const RunSetup setup{.device = [refused](int code, void*) { return std::optional<int>(code == refused); }};
    EXPECT_TRUE(transcript("8 2 true matrix (a) imagemask", setup).ends_with("row 61|image end|error: unregistered"));
  }
}

TEST(Images, SurviveTheirDataProcedures) {
  // The second call of the data procedure draws an image of its own. The outer image is ended
  // first, and its remaining rows then go out as new images, one row high, placed at 0,1 and 0,2.
  EXPECT_EQ(transcript("(c) {8 1 true matrix (z) imagemask (b)} (a) 8 3 true matrix {exec} imagemask"),
            "image 0 8x3 0,0 8,0 0,3 8,3|row 61|image end|image 0 8x1 0,0 8,0 0,1 8,1|row 7a|image end|"
            "image 0 8x1 0,1 8,1 0,2 8,2|row 62|image end|image 0 8x1 0,2 8,2 0,3 8,3|row 63|image end|");
  // The colour space in force at the start must serve to the end, even when the procedure replaces
  // it or restores memory from before it was set. The second "1:" is the image begun again after
  // the call.
  expect_rows({
      {kPalette + dictionary(1, 8, "{0 setgray <02>}") + "image", "1:1: 0000e0"},
      {"save" + kPalette + dictionary(1, 8, "{restore 99 string pop <02>}") + "image", "1:1: 0000e0"},
      {"/f (61>) /ASCIIHexDecode filter def 1 1 8 matrix {f closefile (a)} f (a) true 3 colorimage",
       "1: error: ioerror"},
  });
}

TEST(Images, CanBeCancelled) {
  // Static, because the polling function captures nothing and still has to see it. It turns true
  // when the image begins, so the cancellation must be noticed during the two billion rows.
  static bool drawing;
  const RunSetup setup{.settings = [](PsContext& context) { context.poll_proc = [] { return int{drawing}; }; },
                       .device =
                           [](int code, void*) {
                             drawing = drawing || code == DEV_IMAGEBEGIN;
                             return std::nullopt;
                           }};
  drawing = false;
  EXPECT_EQ(run_postscript("1 2000000000 8 matrix (x) image", setup).text, "cancelled");
}

}  // namespace
