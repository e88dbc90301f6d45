/*
 * The constructor opens a font file with FreeType and copies out plain numbers and strings, so
 * nothing of the library outlives it. It first loads the glyphs into a map by name, then goes
 * through the character maps to fill in the encoding and the glyphs' characters. That order
 * matters, since the second pass looks up entries made by the first. Errors from FreeType become
 * exceptions in check().
 */
#include "tools/make_fonts/source_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <memory>
#include <stdexcept>

namespace {

constexpr int kMoveWord = 109;
constexpr int kLineWord = 100;
constexpr int kCurveWord = 98;
constexpr int kBuiltInEncodingPlatform = 7;  // of the character map that FreeType makes from a font's Encoding

void check(FT_Error error, const std::string& what) {
  if (error) throw std::runtime_error("cannot read " + what);
}

// Appends the segment's word and then its points in order: a line to (5, 7) adds 100, 5, 7. The
// result 0 tells FreeType to go on.
template <int kWord, typename... Points>
int add_segment(void* outline, const Points*... points) {
  Words& words = *static_cast<Words*>(outline);
  words.push_back(kWord);
  (words.insert(words.end(), {static_cast<int>(points->x), static_cast<int>(points->y)}), ...);
  return 0;
}

Words outline_words(FT_Outline& outline) {
  using Point = const FT_Vector*;
  FT_Outline_Funcs walker{};
  walker.move_to = [](Point to, void* words) { return add_segment<kMoveWord>(words, to); };
  walker.line_to = [](Point to, void* words) { return add_segment<kLineWord>(words, to); };
  // A result other than 0 stops the walk and comes back as its error, so a quadratic curve makes
  // check() throw.
  walker.conic_to = [](Point, Point, void*) { return 1; };
  walker.cubic_to = [](Point a, Point b, Point to, void* words) { return add_segment<kCurveWord>(words, a, b, to); };
  Words words;
  check(FT_Outline_Decompose(&outline, &walker, &words), "an outline");
  return words;
}

std::string glyph_name(FT_Face face, FT_UInt index) {
  char name[128];
  check(FT_Get_Glyph_Name(face, index, name, sizeof name), "a glyph name");
  return name;
}

// The next load overwrites the face's glyph slot, so the values are copied out here. They are
// unscaled font units: a top of 700 and a height of 900 give a bottom of -200.
SourceGlyph load_glyph(FT_Face face, FT_UInt index) {
  check(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE), "a glyph");
  const FT_Glyph_Metrics& metrics = face->glyph->metrics;
  return {.width = static_cast<int>(metrics.horiAdvance),
          .bottom = static_cast<int>(metrics.horiBearingY - metrics.height),
          .top = static_cast<int>(metrics.horiBearingY),
          .outline = outline_words(face->glyph->outline)};
}

// The glyph names of a character map, by ascending code.
std::map<int, std::string> mapped_names(FT_Face face, FT_CharMap map) {
  check(FT_Set_Charmap(face, map), "a character map");
  std::map<int, std::string> names;
  FT_UInt index;
  // Index 0 marks the end of the map, so an empty map gives no names.
  for (FT_ULong code = FT_Get_First_Char(face, &index); index; code = FT_Get_Next_Char(face, code, &index)) {
    names[static_cast<int>(code)] = glyph_name(face, index);
  }
  return names;
}

}  // namespace

SourceFont::SourceFont(const std::filesystem::path& file) {
  FT_Library library;
  check(FT_Init_FreeType(&library), "fonts");
  // FT_Done_FreeType also frees the library's faces, so the face needs no owner of its own, even
  // when a later check throws.
  const std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> owner(library, FT_Done_FreeType);
  FT_Face face;
  check(FT_New_Face(library, file.c_str(), 0, &face), file);

  fixed_pitch = FT_IS_FIXED_WIDTH(face);
  box = {static_cast<int>(face->bbox.xMin), static_cast<int>(face->bbox.yMin), static_cast<int>(face->bbox.xMax),
         static_cast<int>(face->bbox.yMax)};
  for (FT_UInt index = 0; index < face->num_glyphs; ++index) glyphs[glyph_name(face, index)] = load_glyph(face, index);

  for (int i = 0; i < face->num_charmaps; ++i) {
    const FT_CharMap map = face->charmaps[i];
    for (const auto& [code, name] : mapped_names(face, map)) {
      if (map->platform_id == kBuiltInEncodingPlatform) encoding.at(code) = name;
      // A glyph with several characters, such as the blank, keeps the lowest.
      if (map->encoding == FT_ENCODING_UNICODE && !glyphs[name].unicode) glyphs[name].unicode = code;
    }
  }
}

const SourceGlyph& SourceFont::glyph(const std::string& name) const {
  const auto found = glyphs.find(name);
  return found != glyphs.end() ? found->second : glyphs.at(".notdef");
}
