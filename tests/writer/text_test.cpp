/*
 * Checks the writer's text by drawing it and reading the picture back: as bare characters, as SVG
 * markup, or as the ink a viewer renders. Drawing tests choose the font first and then begin a new
 * picture, in which the attributes set before must still hold. Widths are asked of the writer
 * directly. The last test needs no writer and follows glyphs through the binary font data.
 */
#include <vek/glyph_codes.h>

#include <cmath>
#include <map>

#include "tests/writer/loaded_writer.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;

#define NAME_AND_CODE(name, code) {name, code},
const std::map<std::string, uint16_t> kCodes = {VEK_BASE_GLYPHS(NAME_AND_CODE) VEK_FURTHER_GLYPHS(NAME_AND_CODE)};
#undef NAME_AND_CODE

enum FontIndex : int16_t { kTimes = 1, kHelvetica, kNarrowBoldOblique, kSymbol, kDingbats, kForeign };

class Text : public LoadedWriter {
 protected:
  Text() {
    const char* names[] = {"Roman:Times Roman", "Swiss:Helvetica",     "Helvetica-Narrow-BoldOblique",
                           "Symbol:Symbol",     "Symbol:ZapfDingbats", "Swiss:Gill\"><'Sans Bold"};
    call<cgiFontList>(std::size(names), names);
    call<cgiCharHeight>(word(71));  // a size of 100
  }

  // Gives the bytes from 1 on these glyphs.
  void encode(const std::vector<std::string>& names) {
    // Bytes without a name keep code 0, which draws nothing. Names start at byte 1 because byte 0
    // would end the string.
    uint16_t codes[TOBZ_TEXT_TABLE_SIZE] = {};
    for (size_t i = 0; i < names.size(); ++i) codes[i + 1] = kCodes.at(names[i]);
    call<cgiCodeTable>(1, 64, 0, word(TOBZ_TEXT_TABLE_SIZE), codes);
    call<cgiSelectCodeTable>(1);
  }

  std::string characters_of(const char* text) {
    begin();
    call<cgiText>(points({0, 100}).data(), 1, text);
    return std::regex_replace(finish(), std::regex("<[^>]*>|\n"), "");
  }

  // Where a viewer ends the ink of the text, which starts at x = 100.
  int rendered_end(const char* text) {
    begin("Page 1", {0, 0, 4000, 200});
    call<cgiText>(points({100, 50}).data(), 1, text);
    finish();
    return Rendering("out.svg", 4000, 200).right_edge('K');
  }

  // The font goes in by the record. At a height of 1000, the extent times TOBZ_HEIGHT_FACTOR comes
  // out in thousandths of the font size, such as 944 for W in Times.
  int width_of(const char* text, int16_t font, double expansion = 1) {
    TobzPoint answer[TOBZ_EXTENT_POINTS];
    const TobzTextRecord record{font, {}};
    call<cgiInquireTextExtent>(points({0, 0, 30000, 30000}).data(), &expansion, by_address(0.0), word(1000),
                               points({0, 1000, 1000, 0}).data(), 0, word(0), &record, 0, points({0, 0}).data(), text,
                               answer);
    return static_cast<int>(std::lround((answer[2].x.integer - answer[1].x.integer) * TOBZ_HEIGHT_FACTOR));
  }
};

TEST_F(Text, IsRealCharacters) {
  const struct {
    int16_t font;
    std::vector<std::string> encoding;
    const char* text;
    const char* expected;
  } cases[] = {
      {kTimes, {}, " <a>  & 'b\x01\xFB", " &lt;a&gt;  &amp; ’bß"},
      {kTimes, {"Euro", "eacute", "Zdotaccent", "Asmall", "mu", "space"}, "\1\2\3\4\5\6a", "€éŻµ "},
      {kSymbol, {}, "aDmW\xA5\xB4\xE6", "αΔμΩ∞×⎛"},
      {kDingbats, {}, "4H\xAC", "✔★①"},
  };
  for (const auto& [font, encoding, text, expected] : cases) {
    // The font comes before the table, because choosing a font drops the table in use: the Symbol
    // case follows one with an encoding and still expects Symbol's own characters.
    call<cgiTextFontIndex>(&font);
    if (!encoding.empty()) encode(encoding);
    EXPECT_EQ(characters_of(text), expected);
  }
}

TEST_F(Text, DrawsTheBarOfARootSignBehindItsAdvance) {
  call<cgiTextFontIndex>(word(kSymbol));
  characters_of("``");
  // At size 100 the sign advances by 50, so the bars of the signs at 0 and 50 stand at 50 and 100.
  EXPECT_THAT(read_file("out.svg"), HasSubstr(R"(<tspan x="50">‾</tspan><tspan x="100">‾</tspan>)"));
}

TEST_F(Text, NamesItsFont) {
  call<cgiTextFontIndex>(word(kNarrowBoldOblique));
  characters_of("a b");
  EXPECT_THAT(read_file("out.svg"), AllOf(HasSubstr("'Arial Narrow'"), HasSubstr(R"(font-weight="bold")"),
                                          HasSubstr(R"(font-style="italic")"), HasSubstr("font-kerning:none")));
  call<cgiTextFontIndex>(word(kForeign));
  characters_of("a");
  // The quotes and angle brackets in the listed name would end the attribute or the quoted family,
  // so they are left out.
  EXPECT_THAT(read_file("out.svg"), HasSubstr(R"(font-family="'GillSans Bold',)"));
}

TEST_F(Text, HasItsTrueWidths) {
  EXPECT_EQ(width_of("W", kTimes), 944);
  EXPECT_EQ(width_of("Hi", kHelvetica), 722 + 222);
  EXPECT_EQ(width_of("H", kHelvetica, 2), 1444);
  EXPECT_EQ(width_of("H", kNarrowBoldOblique), 592);
  EXPECT_EQ(width_of("a", kSymbol), 631);
  EXPECT_EQ(width_of("H", kForeign), 722);
  encode({"emdash"});
  EXPECT_EQ(width_of("\1", kTimes), 1000);
}

// In Helvetica H is 722 wide and its ink ends at 644; the blank and ".notdef" are 278 wide.
TEST_F(Text, LandsWhereTheAdvancePutsIt) {
  const struct {
    const char* text;
    double expansion;
    double spacing;
    // Measured from the start of the first glyph. At size 100 a width of 722 advances 72.2 times
    // the expansion, and spacing adds its fraction of the size: 4 * (144.4 + 50) = 777.6 in the
    // fourth case.
    double last_start;
  } cases[] = {
      {"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", 1, 0, 40 * 72.2},
      {"  H   H", 1, 0, 72.2 + 5 * 27.8},
      {"H\1\1H", 1, 0, 72.2 + 2 * 27.8},
      {"HHHHH", 2, 0.5, 4 * (144.4 + 50)},
      {"HH\1HH", 1, -0.2, 3 * 72.2 + 27.8 - 4 * 20},
  };
  call<cgiTextFontIndex>(word(kHelvetica));
  for (const auto& [text, expansion, spacing, last_start] : cases) {
    call<cgiCharExpansion>(&expansion);
    call<cgiCharSpacing>(&spacing);
    // The tolerance is too small for advances rounded to whole units: 72 instead of 72.2 would end
    // the 41 H 8 units early.
    EXPECT_NEAR(rendered_end(text), 100 + last_start + 64.4 * expansion, 2.5) << text;
  }
}

TEST_F(Text, FollowsAWidthTableUntilTheNextFont) {
  TobzValue widths[TOBZ_TEXT_TABLE_SIZE] = {};
  widths['H'].integer = 200;
  call<cgiTextFontIndex>(word(kHelvetica));
  call<cgiWidthTable>(word(1), 0, word(TOBZ_TEXT_TABLE_SIZE), widths);
  call<cgiSelectWidthTable>(word(1));
  // The table's 200 is in picture units and changes only the advance: two steps of 200, then the
  // last H with its usual ink.
  EXPECT_NEAR(rendered_end("HHH"), 100 + 400 + 64.4, 2.5);
  call<cgiTextFontIndex>(word(kHelvetica));
  EXPECT_NEAR(rendered_end("HHH"), 100 + 144.4 + 64.4, 2.5);
}

TEST_F(Text, TurnsAndMirrors) {
  call<cgiTextFontIndex>(word(kHelvetica));
  call<cgiCharHeight>(word(100));
  call<cgiCharExpansion>(by_address(2.7));  // puts the stems on the centres of two squares
  call<cgiTextColour>(&kRed);
  // The up vector comes first, then the base vector; the third pair points up downwards, which
  // mirrors the text below its base line.
  for (const auto& [vectors, expected] : std::map<std::vector<int>, const char*>{
           {{0, 1000, 1000, 0}, ".... ..RR .... ...."},
           {{-1000, 0, 0, 1000}, ".R.. .R.. .... ...."},
           {{0, -1000, 1000, 0}, ".... .... ..RR ...."},
       }) {
    begin();
    call<cgiCharOrientation>(points(vectors).data());
    call<cgiText>(points({200, 200}).data(), 1, "II");
    EXPECT_EQ(sketch(), expected);
  }
}

// The filter's copy of the same data.
TEST(FontData, LeadsFromAGlyphCodeToItsWidthAndOutline) {
  const auto words_of = [](const std::string& name) {
    const std::string bytes = read_file(FONT_DATA_FOLDER "/" + name + ".dat");
    std::vector<int16_t> words;
    // The low byte must be unsigned: 0x02 0xD2 is 2 * 256 + 210 = 722, but a signed char would
    // make it 466.
    for (size_t i = 0; i < bytes.size(); i += 2)
      words.push_back(static_cast<int16_t>(bytes[i] * 256 + uint8_t(bytes[i + 1])));
    return words;
  };
  // A record is the outline file's number, nine metrics and 256 widths.
  constexpr int kFonts = 32, kRecordWords = 266;
  const std::vector<int16_t> index = words_of("fi"), by_code = words_of("fg");
  ASSERT_EQ(index.size(), 1 + kFonts * kRecordWords);
  ASSERT_EQ(by_code.size(), 2 + 2 * kFonts * VEK_GLYPH_CODE_LIMIT);

  const struct {
    int font;
    const char* glyph;
    int width;
    int file;
  } cases[] = {
      {0, "Euro", 600, 1}, {8, "W", 944, 9}, {12, "alpha", 631, 13}, {21, "eacute", 456, 5}, {29, "A", 778, 9}};
  for (const auto& [font, glyph, width, file] : cases) {
    const int16_t* pair = &by_code[2 + 2 * (font * VEK_GLYPH_CODE_LIMIT + kCodes.at(glyph))];
    EXPECT_EQ(pair[0], width) << glyph;
    EXPECT_EQ(index[1 + font * kRecordWords], file) << glyph;
    // Only codes below 256 belong to the built-in encoding and have a width in the index, after
    // the count, file number and metrics.
    if (pair[1] < 256) {
      EXPECT_EQ(index[11 + font * kRecordWords + pair[1]], width) << glyph;
    }
    const std::vector<int16_t> outlines = words_of("f" + std::to_string(file));
    ASSERT_EQ(static_cast<uint16_t>(outlines[0]), outlines.size());
    // Entries follow the length and nine metrics. If the code is missing, at() throws at the end
    // of the file.
    size_t entry = 10;
    while (outlines.at(entry) != pair[1]) entry += 3 + outlines.at(entry + 2);
    EXPECT_EQ(outlines.at(entry + 3), 109) << glyph;
  }
}

}  // namespace
