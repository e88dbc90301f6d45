// The built-in vector fonts, which give device fonts their widths and outlines. All files are big-endian 16-bit words,
// and all lengths thousandths of the font size.
//
//   fi.dat   n, then n records: the number N of an outline file, nine metric words, the widths of 256 character codes.
//   fg.dat   n and M, then for each font M pairs by glyph code: the width, and an outline entry or -1.
//   fN.dat   its length in words, nine metric words, then entries: code, width, L, and L outline words.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "streams/stream.h"

struct BuiltInFont {
  const char* postscript_name;
  const char* writer_name;
  const char* free_name;  // the free font that it is made from, by whose name documents may ask for it too
};

// In the order of "dvrdef.dat", "fi.dat" and the font list that the writer gets.
constexpr int kBuiltInFontCount = 32;
extern const BuiltInFont kBuiltInFonts[kBuiltInFontCount];

// The vector font with this PostScript or writer name, else Helvetica's.
int vector_font_named(std::string_view name);

// The fixed-pitch flag, the bounding box, cap height, x height, ascender and descender.
using VFntMetrics = std::array<uint16_t, 9>;

// Outline words. Each is followed by the x and y of its points: three for a curve, else one.
enum VFntVerb : int16_t { VFNT_CURVE = 98, VFNT_LINE = 100, VFNT_MOVE_ALIAS = 108, VFNT_MOVE = 109 };

// An entry of an outline file. It lasts until the next call of VFntCOl.
struct VFntOutline {
  int16_t width;  // in the font that the file was made from
  std::span<const int16_t> words;
};

struct VFntGlyph {
  int16_t width;
  int32_t entry;  // the code to give to VFntCOl
};

// Reads one word.
int16_t VFntGetW(FFs& file);

// Loads "fi.dat" and makes font 0 current. Answers 1 when it is missing or damaged.
int VFntInit();

// Frees all that has been loaded.
void VFntEnd();

// Makes a font current and copies its metrics, if wanted. Answers 1, and changes nothing, when there is no such font.
int VFntSet(int32_t font, VFntMetrics* metrics = nullptr);

// The width of a character code in the current font's built-in encoding.
int16_t VFntCWd(int32_t code);

// The outline under an entry code of the current font, if it has one.
std::optional<VFntOutline> VFntCOl(int32_t code);

// A glyph of the current font by its glyph code or, when "fg.dat" is not for these fonts, by its character code.
VFntGlyph find_vector_glyph(uint16_t glyph_code, int32_t character);
