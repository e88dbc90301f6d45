// A Type 1 font as FreeType reads it, reduced to what the built-in font data needs. Units are thousandths of the size.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using Words = std::vector<int>;

struct SourceGlyph {
  int width = 0;
  int bottom = 0;
  int top = 0;
  int unicode = 0;  // 0: the name has no character
  Words outline;    // as an outline file holds it
};

struct SourceFont {
  // Throws std::runtime_error when the file is no Type 1 font.
  explicit SourceFont(const std::filesystem::path& file);

  // The glyph of that name, else ".notdef".
  const SourceGlyph& glyph(const std::string& name) const;

  bool fixed_pitch = false;
  std::array<int, 4> box{};
  std::array<std::string, 256> encoding;  // the built-in one; empty where it has no glyph
  std::map<std::string, SourceGlyph> glyphs;
};
