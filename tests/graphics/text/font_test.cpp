/*
 * Checks which font dictionaries `setfont` accepts, when the device is told of a font, and how
 * embedded and mapped fonts are found and measured. The tests run small PostScript programs and
 * compare the text they leave or the calls the device receives. Some install a device callback
 * that inspects a request as it passes and returns nullopt, and kEmbedding adds the capability on
 * which embedding depends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/graphics/marks.h"
#include "tests/support/fonts.h"
#include "tests/support/postscript.h"
#include "tests/support/scratch_folder.h"

namespace {

using testing::ElementsAre;

const RunSetup kEmbedding{.capabilities = [](DevCaps& caps) { caps.flags |= DCAP_EMBEDDED_FONTS; }};

TEST(Font, AnUnusableDictionaryIsRefusedAndTheOldFontStays) {
  const std::string type1 = type1_font("");
  const struct {
    std::string font, error;
  } cases[] = {
      {"<< >> ", "invalidfont"},
      {type1 + "dup /FontType (1) put ", "invalidfont"},
      {type1 + "dup /FontMatrix [ 1 0 0 1 ] put ", "typecheck"},
      {type1 + "dup /FontMatrix [ 1 0 0 1 0 (0) ] put ", "typecheck"},
      {type1 + "dup /FontMatrix undef ", "typecheck"},
      {type1 + "dup /Encoding 7 put ", "invalidfont"},
      {type1 + "dup /Private 7 put ", "invalidfont"},
      {type1 + "dup /Device true put ", "invalidfont"},
      {type1_font("", "/Subrs 7"), "invalidfont"},
      {type1_font("", "/lenIV (4)"), "invalidfont"},
      {type3_font("") + "dup /BuildChar undef ", "invalidfont"},
      {type3_font("") + "dup /BuildGlyph 7 put ", "invalidfont"},
  };
  for (const auto& [font, error] : cases) {
    // A failed `setfont` puts its operand back, so `exch pop` drops the dictionary from under the
    // true of `stopped`. The width of (a) then comes from the font that was current before, hence
    // the same 6.0 for every case.
    const std::string program = font + "{ setfont } stopped exch pop $error /errorname get (a) stringwidth pop";
    EXPECT_EQ(run_postscript(program).text, "true /" + error + " 6.0") << font;
  }
}

// The three calls are the selection, the 2 3 scale that turns 8 into 16 and 24, and the grestore
// that undoes it. Scaling sends nothing once a Type 3 font is current.
TEST(Font, TheDeviceHearsOfEveryMatrixButNotOfTranslations) {
  const RunResult result =
      run_postscript("matrix setmatrix /Helvetica 8 selectfont gsave 5 5 translate grestore gsave 2 3 scale grestore " +
                     type3_font("") + "setfont 2 2 scale");
  EXPECT_THAT(result.calls_of("font 4"),
              ElementsAre("font 4 Helvetica 8.0 0.0 0.0 8.0", "font 4 Helvetica 16.0 0.0 0.0 24.0",
                          "font 4 Helvetica 8.0 0.0 0.0 8.0"));
}

TEST(Font, TextAfterAGlyphProcedureOrANewEncodingIsPrecededByItsFont) {
  std::string font, texts;
  // The name stays in `font` until the next request, so a text that its own font did not precede
  // would be recorded under the old one.
  const RunSetup setup{.device = [&](int code, void* record) -> std::optional<int> {
    if (const auto* request = static_cast<FontRequest*>(record); code == DEV_FONT && request->encoding) {
      font = std::string(request->font_name) + ":" + (*request->encoding)['a'];
    }
    if (code == DEV_TEXT) texts += font + " ";
    return std::nullopt;
  }};
  // The glyph procedure leaves Symbol as the font the device heard of last, so Courier must be
  // sent again after the grestore. The later `put` changes Courier's encoding array in place, with
  // no `setfont` to announce it.
  run_postscript(kAtOrigin + "/Courier 9 selectfont gsave " +
                     type3_font("pop pop /Symbol 1 selectfont 0 0 moveto (a) show") +
                     "setfont (a) show grestore (a) show currentfont /Encoding get 97 /z put (a) show",
                 setup);
  EXPECT_EQ(texts, "Symbol:alpha Courier:a Courier:z ");
}

// The names that a font's encoding gives are kept for when the document comes back to the font, but only while nothing
// can have changed them: neither the array, nor which array the font holds, nor its length.
TEST(Font, AnEncodingIsReadAgainWhenItMayHaveChanged) {
  const auto glyph = [](int width) {
    return charstring("0 " + std::to_string(width) + " hsbw 0 0 rmoveto 9 hlineto 9 vlineto closepath");
  };
  const std::string font = type1_font("/.notdef " + glyph(700) + "/a " + glyph(100) + "/b " + glyph(300));
  // Both fonts are measured before the change, so that there are remembered encodings for it to
  // outdate.
  const std::string setup = "/A " + font + "def /B " + font + "def B /Encoding get 97 /b put " +
                            "A setfont (a) stringwidth pop B setfont (a) stringwidth pop ";
  // `0 97 getinterval` shares the old array's elements but ends at code 96, so code 97 falls to
  // .notdef, which is 700 wide.
  const struct {
    std::string change, width;
  } cases[] = {
      {"", "100.0"},
      {"A /Encoding get 97 /b put ", "300.0"},
      {"A /Encoding B /Encoding get put ", "300.0"},
      {"A /Encoding A /Encoding get 0 97 getinterval put ", "700.0"},
  };
  for (const auto& [change, width] : cases) {
    EXPECT_EQ(run_postscript(setup + change + "A setfont (a) stringwidth pop").text, "100.0 300.0 " + width) << change;
  }
}

TEST(Font, ADeviceThatRefusesIsUnregistered) {
  expect_results({{"currentfont setfont", "error: unregistered"}}, failing_at(DEV_FONT));
  expect_results({{"0 0 moveto (a) show", "error: unregistered"}}, failing_at(DEV_TEXT));
  expect_results({{"(a) stringwidth", "error: unregistered"}}, failing_at(DEV_GLYPH));
}

TEST(Font, AnEmbeddedFontIsDrawnByTheDeviceWithItsOwnWidths) {
  GlyphWidths widths{};
  RunSetup setup = kEmbedding;
  setup.device = [&](int code, void* record) -> std::optional<int> {
    if (code == DEV_FONT && static_cast<FontRequest*>(record)->widths)
      widths = *static_cast<FontRequest*>(record)->widths;
    return std::nullopt;
  };
  // The glyph's code serves as its width, so (ac) advances 97 + 99 = 196. The procedure fails for
  // code 98 after it has begun a dictionary; the count of 3 shows that none was left on the
  // dictionary stack.
  const RunResult result =
      run_postscript("/Helvetica " + type3_font("exch pop dup 98 eq { 9 dict begin nonsense } if 0 setcharwidth") +
                         "definefont pop /Helvetica 1 selectfont" + kAtOrigin +
                         "(ac) show currentpoint exch round cvi exch cvi countdictstack",
                     setup);
  EXPECT_EQ(result.text, "196 0 3");
  EXPECT_THAT(result.calls_of("text"), ElementsAre("text 0,0 (ac)"));
  EXPECT_FLOAT_EQ(widths['a'].x, 97000);  // the font has one unit to an em, and the device a thousand
  EXPECT_EQ(widths['b'].x, 0);
}

// The empty glyph procedure would give no width. The 2.0 is two device glyphs of half an em at
// size 2.
TEST(Font, AnEmbeddedType42FontHasTheDevicesWidths) {
  expect_results(
      {{"/Courier " + type3_font("") + "dup /FontType 42 put definefont pop /Courier 2 selectfont (ab) stringwidth",
        "2.0 0.0"}},
      kEmbedding);
}

TEST(Font, OnlyADeviceThatOffersItEmbeds) {
  // The `dup` in front of this leaves a second copy of the key, which `findfont` takes after
  // `definefont` has used the first.
  const std::string embedded = type1_font("") + "definefont pop findfont /Embed known";
  expect_results({{"/Helvetica dup " + embedded, "false"}, {"/Helvetica << >> efontload", "error: invalidfont"}});
  expect_results(
      {{"/Helvetica dup " + embedded, "true"}, {"/Other dup " + embedded, "false"}, {"7 dup " + embedded, "false"}},
      kEmbedding);
}

TEST(FontMap, NamesTheFilesOfFurtherFonts) {
  // fonts.dat is written under a relative name but sought through the second folder's path, so
  // relative names must resolve in that folder.
  const ScratchFolder elsewhere, folder;
  write_file(elsewhere.path() + "/far.ps", "/Far " + type3_font("pop pop 7 0 setcharwidth") + "definefont");
  // The lines are a name without a file, a blank one, a file that does not exist, and a usable
  // entry with a tab and a surplus word. /Fa shows that the start of a name does not match.
  write_file("fonts.dat", "Lone\r\n\r\nGone gone.ps\nFar\t" + elsewhere.path() + "/far.ps extra\n");
  const std::string search_path = folder.path() + "/";
  expect_results(
      {
          {"[ /Lone /Gone /Fa /Far (Courier) ] { fontcheck } forall", "false false false true true"},
          {"/Far /Font resourcestatus /Far 1 selectfont (a) stringwidth", "2 -1 true 7.0 0.0"},
          {"/Gone fontload", "error: invalidfont"},
      },
      {.settings = [&](PsContext& context) { context.search_path = search_path.c_str(); }});
}

}  // namespace
