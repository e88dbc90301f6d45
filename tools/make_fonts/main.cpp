// make_fonts FONT_FOLDER OUTPUT_FOLDER: makes the data of the 32 device fonts from free fonts with the same metrics.
//
// The .dat files are big-endian 16-bit words:
//   fi.dat    the number of fonts; for each its outline file's number, nine metrics, and 256 widths by its built-in
//             encoding.
//   fg.dat    the number of fonts and of glyph codes; for each font and glyph code the width and the code of the
//   glyph's
//             entry in the outline file, or -1.
//   fN.dat    the file's length in words, nine metrics, then entries: code, width, length, outline. A glyph of the
//             built-in encoding has that code, and the others have codes from 256 up.
// font_tables.inc is the initializer of the writer's table of encodings, widths and characters.

#include <vek/glyph_codes.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <span>

#include "tools/make_fonts/source_font.h"

namespace {

namespace fs = std::filesystem;

struct DeviceFont {
  const char* file;
  int outline_font;  // only the first thirteen fonts have outlines; the others borrow the nearest
};

// In the order of the device's font list.
constexpr DeviceFont kDeviceFonts[] = {
    {"NimbusMonoPS-Regular", 0},
    {"NimbusMonoPS-Italic", 1},
    {"NimbusMonoPS-Bold", 2},
    {"NimbusMonoPS-BoldItalic", 3},
    {"NimbusSans-Regular", 4},
    {"NimbusSans-Italic", 5},
    {"NimbusSans-Bold", 6},
    {"NimbusSans-BoldItalic", 7},
    {"NimbusRoman-Regular", 8},
    {"NimbusRoman-Italic", 9},
    {"NimbusRoman-Bold", 10},
    {"NimbusRoman-BoldItalic", 11},
    {"StandardSymbolsPS", 12},
    {"URWGothic-Book", 4},
    {"URWGothic-BookOblique", 5},
    {"URWGothic-Demi", 6},
    {"URWGothic-DemiOblique", 7},
    {"URWBookman-Demi", 10},
    {"URWBookman-DemiItalic", 11},
    {"URWBookman-Light", 8},
    {"URWBookman-LightItalic", 9},
    {"NimbusSansNarrow-Regular", 4},
    {"NimbusSansNarrow-Oblique", 5},
    {"NimbusSansNarrow-Bold", 6},
    {"NimbusSansNarrow-BoldOblique", 7},
    {"C059-Roman", 8},
    {"C059-Italic", 9},
    {"C059-Bold", 10},
    {"C059-BdIta", 11},
    {"P052-Roman", 8},
    {"Z003-MediumItalic", 9},
    {"D050000L", 12},
};
constexpr int kOutlineFonts = 13;
constexpr int kSymbolFont = 12;
constexpr int kDingbatsFont = 31;
constexpr size_t kMostFileWords = 65535;
constexpr size_t kMostOutlineWords = 1024;
constexpr size_t kEntryHeadWords = 3;

// Symbol's glyphs whose usual characters are of private use, or are signs where a Greek letter is meant.
const std::map<std::string, int> kSymbolCharacters = {
    {"Delta", 0x0394},          {"Omega", 0x03A9},          {"mu", 0x03BC},
    {"angleleft", 0x27E8},      {"angleright", 0x27E9},     {"arrowhorizex", 0x23AF},
    {"arrowvertex", 0x23D0},    {"braceex", 0x23AA},        {"braceleftbt", 0x23A9},
    {"braceleftmid", 0x23A8},   {"bracelefttp", 0x23A7},    {"bracerightbt", 0x23AD},
    {"bracerightmid", 0x23AC},  {"bracerighttp", 0x23AB},   {"bracketleftbt", 0x23A3},
    {"bracketleftex", 0x23A2},  {"bracketlefttp", 0x23A1},  {"bracketrightbt", 0x23A6},
    {"bracketrightex", 0x23A5}, {"bracketrighttp", 0x23A4}, {"copyrightsans", 0x00A9},
    {"copyrightserif", 0x00A9}, {"integralex", 0x23AE},     {"parenleftbt", 0x239D},
    {"parenleftex", 0x239C},    {"parenlefttp", 0x239B},    {"parenrightbt", 0x23A0},
    {"parenrightex", 0x239F},   {"parenrighttp", 0x239E},   {"radicalex", 0x203E},
    {"registersans", 0x00AE},   {"registerserif", 0x00AE},  {"trademarksans", 0x2122},
    {"trademarkserif", 0x2122},
};

// Glyph names by code; empty for a code that is not in use.
const std::vector<std::string> kGlyphNames = [] {
  std::vector<std::string> names(VEK_GLYPH_CODE_LIMIT);
#define NAME_GLYPH(name, code) names[code] = name;
  VEK_BASE_GLYPHS(NAME_GLYPH)
  VEK_FURTHER_GLYPHS(NAME_GLYPH)
#undef NAME_GLYPH
  return names;
}();

int glyph_code(const std::string& name) {
  const auto found = std::find(kGlyphNames.begin(), kGlyphNames.end(), name);
  return found == kGlyphNames.end() ? 0 : static_cast<int>(found - kGlyphNames.begin());
}

void append(Words& words, const Words& more) { words.insert(words.end(), more.begin(), more.end()); }

Words metrics(const SourceFont& font) {
  const auto [left, bottom, right, top] = font.box;
  Words words{font.fixed_pitch, left, bottom, right, top};
  if (font.glyphs.contains("H")) {
    append(words, {font.glyph("H").top, font.glyph("x").top, font.glyph("d").top, font.glyph("p").bottom});
  } else {
    append(words, {top, top, top, bottom});
  }
  return words;
}

// Latin letters, punctuation, currency signs, the trade mark and the minus.
bool is_text_character(int unicode) {
  return unicode < 0x0370 || (unicode >= 0x2010 && unicode <= 0x20AC) || unicode == 0x2122 || unicode == 0x2212;
}

// The glyphs that have a code. The largest fonts do not fit an outline file, so those of ordinary text come first.
std::vector<std::string> coded_glyphs(const SourceFont& font) {
  std::vector<std::string> names;
  std::copy_if(kGlyphNames.begin(), kGlyphNames.end(), std::back_inserter(names),
               [&](const std::string& name) { return font.glyphs.contains(name); });
  std::stable_partition(names.begin(), names.end(),
                        [&](const std::string& name) { return is_text_character(font.glyph(name).unicode); });
  return names;
}

class OutlineFile {
 public:
  explicit OutlineFile(const SourceFont& font) {
    append(words_, metrics(font));
    for (const std::string& name : font.encoding) add(next_code_++, name, font);
    add_missing(font);
  }

  // Adds those of a font's glyphs that the file does not have yet.
  void add_missing(const SourceFont& font) {
    for (const std::string& name : coded_glyphs(font)) next_code_ += add(next_code_, name, font);
    words_.front() = static_cast<int>(words_.size());
  }

  const Words& words() const { return words_; }
  int entry_code(const std::string& name) const { return codes_.contains(name) ? codes_.at(name) : -1; }

 private:
  bool add(int code, const std::string& name, const SourceFont& font) {
    if (name.empty() || codes_.contains(name)) return false;
    const SourceGlyph& glyph = font.glyph(name);
    const size_t length = glyph.outline.size();
    if (length > kMostOutlineWords || words_.size() + kEntryHeadWords + length > kMostFileWords) {
      if (is_text_character(glyph.unicode)) throw std::runtime_error("no room for the outline of " + name);
      return false;
    }
    append(words_, {code, glyph.width, static_cast<int>(length)});
    append(words_, glyph.outline);
    codes_[name] = code;
    return true;
  }

  Words words_{0};
  int next_code_ = 0;
  std::map<std::string, int> codes_;
};

Words index_words(std::span<const SourceFont> fonts) {
  Words words{static_cast<int>(fonts.size())};
  for (size_t i = 0; i < fonts.size(); ++i) {
    words.push_back(kDeviceFonts[i].outline_font + 1);
    append(words, metrics(fonts[i]));
    for (const std::string& name : fonts[i].encoding) words.push_back(fonts[i].glyph(name).width);
  }
  return words;
}

Words glyph_table_words(std::span<const SourceFont> fonts, std::span<const OutlineFile> outlines) {
  Words words{static_cast<int>(fonts.size()), VEK_GLYPH_CODE_LIMIT};
  for (size_t i = 0; i < fonts.size(); ++i) {
    const OutlineFile& file = outlines[kDeviceFonts[i].outline_font];
    for (const std::string& name : kGlyphNames) {
      append(words, {fonts[i].glyph(name).width, fonts[i].glyphs.contains(name) ? file.entry_code(name) : -1});
    }
  }
  return words;
}

std::string writer_tables(std::span<const SourceFont> fonts) {
  std::string text;
  for (const SourceFont& font : fonts) {
    text += "{{";
    for (const std::string& name : font.encoding) text += std::to_string(glyph_code(name)) + ",";
    text += "},\n {";
    for (const std::string& name : kGlyphNames) {
      const bool corrected = &font == &fonts[kSymbolFont] && kSymbolCharacters.contains(name);
      const int unicode = corrected ? kSymbolCharacters.at(name) : font.glyph(name).unicode;
      text += "{" + std::to_string(font.glyph(name).width) + "," + std::to_string(unicode) + "},";
    }
    text += "}},\n";
  }
  return text;
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  if (!(file << bytes).flush()) throw std::runtime_error("cannot write " + path.string());
}

void write_words(const fs::path& path, const Words& words) {
  std::string bytes;
  for (const int word : words) bytes += {static_cast<char>(word >> 8), static_cast<char>(word)};
  write_file(path, bytes);
}

void make_fonts(const fs::path& font_folder, const fs::path& output) {
  std::vector<SourceFont> fonts;
  for (const DeviceFont& font : kDeviceFonts) fonts.emplace_back(font_folder / (std::string(font.file) + ".t1"));
  std::vector<OutlineFile> outlines(fonts.begin(), fonts.begin() + kOutlineFonts);
  // No other font has anything like the dingbats, and Symbol's file has room for them.
  outlines[kSymbolFont].add_missing(fonts[kDingbatsFont]);

  fs::create_directories(output);
  write_words(output / "fi.dat", index_words(fonts));
  write_words(output / "fg.dat", glyph_table_words(fonts, outlines));
  for (int i = 0; i < kOutlineFonts; ++i)
    write_words(output / ("f" + std::to_string(i + 1) + ".dat"), outlines[i].words());
  write_file(output / "font_tables.inc", writer_tables(fonts));
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 3) throw std::runtime_error("usage: make_fonts FONT_FOLDER OUTPUT_FOLDER");
  make_fonts(argv[1], argv[2]);
} catch (const std::exception& error) {
  std::cerr << "make_fonts: " << error.what() << "\n";
  return 1;
}
