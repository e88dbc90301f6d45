/*
 * The tests write small font files of 16-bit words and check what the vector font code reads from
 * them: metrics, widths, glyph entries and outlines, including files that are cut short. VFntInit
 * loads the index and the optional glyph table, so it is called again after either file is
 * rewritten. The remaining tests need no files: they cover glyph codes by name, measures taken
 * from a font matrix, and code maps between two encodings.
 */
#include "filter/vector_fonts.h"

#include <gmock/gmock.h>

#include <numbers>

#include "base/trap.h"
#include "filter/device_fonts.h"
#include "filter/font_measures.h"
#include "tests/support/scratch_folder.h"

namespace {

using testing::ElementsAre;

class VectorFonts : public testing::Test {
 protected:
  VectorFonts() { FFS_SetSearchPath("./"); }
  // This body runs before folder_ is destroyed, so the fonts are closed while their folder still
  // exists.
  ~VectorFonts() override {
    VFntEnd();
    FFS_SetSearchPath(nullptr);
  }

  static void write_words(const char* name, const std::vector<int>& words) {
    std::string bytes;
    // Words are stored high byte first, and negative ones in two's complement: -2 becomes FF FE.
    for (const int word : words) bytes += {static_cast<char>(word >> 8), static_cast<char>(word)};
    write_file(name, bytes);
  }

  // One font, whose outlines are in "f3.dat" and whose "A" is 700 wide.
  static std::vector<int> plain_index() {
    // After the leading word a font takes 266 words: its file number 3, nine metrics and 256
    // widths. The widths therefore start at word 11, and those not set are zero.
    std::vector<int> words = {1, 3, 1, -2, 3, 4, 5, 6, 7, 8, 9};
    words.resize(1 + 266);
    words[11 + 'A'] = 700;
    return words;
  }

 private:
  ScratchFolder folder_;
};

TEST_F(VectorFonts, WorkByCharacterCodeWithoutAGlyphTable) {
  write_words("fi.dat", plain_index());
  // The first word is the file's length in words, 26. From word 10 on, each entry holds a
  // character code, a width and the number of words that follow: 0 for the space, 7 for A. B
  // claims nine although the file ends there.
  write_words("f3.dat", {26, 0, 0, 0, 0, 0, 0, 0, 0, 0, ' ', 300, 0, 'A', 700, 7, 109, 1, -2, 7, 100, 3, 4, 'B', 0, 9});
  ASSERT_EQ(VFntInit(), 0);
  VFntMetrics metrics{};
  EXPECT_EQ(VFntSet(1, &metrics), 1);
  // A refused font leaves the metrics of the earlier call in place, as the next line checks.
  EXPECT_EQ(VFntSet(0, &metrics), 0);
  EXPECT_THAT(metrics, ElementsAre(1, 0xFFFE, 3, 4, 5, 6, 7, 8, 9));
  EXPECT_EQ(find_vector_glyph(2, 'A').width, 700);
  EXPECT_EQ(VFntCWd(256), 0);

  const IntPath outline = glyph_outline({'A', 2});
  EXPECT_THAT(outline.points, ElementsAre(IntPoint{1, -2}, IntPoint{3, 4}));
  EXPECT_THAT(outline.kinds, ElementsAre(PATH_MOVETO, PATH_LINETO));
  EXPECT_FALSE(VFntCOl('B')) << "its entry runs past the end of the file";
}

TEST_F(VectorFonts, WorkByGlyphCodeWithOneAndRefuseOneThatIsCutShort) {
  write_words("fi.dat", plain_index());
  // One font with two glyphs, each a width and an entry. Glyph 1 gets the second pair, 444 and
  // 300; glyph 2 lies beyond the table and gets the first width, 250.
  write_words("fg.dat", {1, 2, 250, -1, 444, 300});
  ASSERT_EQ(VFntInit(), 0);
  EXPECT_EQ(find_vector_glyph(1, 'A').width, 444);
  EXPECT_EQ(find_vector_glyph(1, 'A').entry, 300);
  EXPECT_EQ(find_vector_glyph(2, 'A').width, 250);
  // Without its last word the table still loads, and the lookup that needs the word traps. An
  // index cut short, as below, is refused by VFntInit itself.
  write_words("fg.dat", {1, 2, 250, -1, 444});
  ASSERT_EQ(VFntInit(), 0);
  EXPECT_THROW(find_vector_glyph(1, 'A'), Trap);
  write_words("fi.dat", {1, 3});
  EXPECT_EQ(VFntInit(), 1);
}

TEST(GlyphCodes, AreFoundByName) {
  GlyphCodes codes{};
  // The null ends the list. An unknown name such as uni0041 gets code 0.
  psdv_glyphcodes({"A", "dotlessi", "Zsmall", "zeta", "Euro", "uni0041", nullptr}, {}, codes);
  EXPECT_THAT(std::span(codes).first(7), ElementsAre(2, 133, 528, 520, 546, 0, 0));
}

TEST(FontMeasures, ComeFromTheMatrixWithoutItsTranslation) {
  // The width is the length of (0, 12), the height that of (-6, 0), and the angle the direction of
  // the first. A matrix of zeros gives 1e-6 for both lengths instead of 0.
  const FontMeasures turned = ps_ftinfo({0, 12, -6, 0, 5, 5}), flat = ps_ftinfo({0, 0, 0, 0, 5, 5});
  EXPECT_THAT((std::array{turned.width, turned.height, turned.angle}),
              ElementsAre(12, 6, std::numbers::pi_v<float> / 2));
  EXPECT_THAT((std::array{flat.width, flat.height, flat.angle}), ElementsAre(1e-6f, 1e-6f, 0));
  float skew = 0;
  ps_ftskew(std::array<float, 6>{1, 0, 1, 1}.data(), &skew);
  EXPECT_FLOAT_EQ(skew, std::numbers::pi / 4);
}

TEST(CodeMaps, ReencodeAText) {
  const GlyphNames from = {".notdef", "bullet", "ring", "B", "absent"},
                   to = {".notdef", "", "bullet", "ring", "B", "B"};
  int32_t map[256];
  ps_ftcodemap(from.data(), to.data(), map);
  uint8_t text[] = {0, 1, 2, 3, 4, 5};
  ps_ftmap(map, text, sizeof text);
  // Bullet and ring get the fixed codes 45 and 176 although the target encoding has them at 2 and
  // 3. B takes the first of its two places, 4. Codes whose name is missing from the target become
  // a space, 32.
  EXPECT_THAT(text, ElementsAre(32, 45, 176, 4, 32, 32));
}

}  // namespace
