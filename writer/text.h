// Device text. A string stays one <text> element of real characters; the viewer's own advance places them, and a
// character gets a position of its own only where that advance would put it elsewhere than the filter's.
#pragma once

#include <array>
#include <string_view>

#include "writer/font.h"
#include "writer/output_file.h"

template <typename Entry>
struct TextTable {
  std::array<Entry, TOBZ_TEXT_TABLE_SIZE> entries{};
  bool selected = false;
};

// The attributes that give a string its size and direction.
struct TextShape {
  int height = 0;
  double expansion = 1;
  double spacing = 0;
  Point up{0, 1};
  Point base{1, 0};

  double font_size() const { return height / TOBZ_HEIGHT_FACTOR; }
};

struct TextStyle {
  TextShape shape;
  Rgb color;
  TextTable<uint16_t> codes;
  TextTable<int16_t> widths;

  Glyph glyph(const Font& font, char character) const {
    const auto byte = static_cast<uint8_t>(character);
    return font.glyph(codes.selected ? codes.entries[byte] : font.built_in_code(byte));
  }
};

// Whether the string leaves any mark.
bool is_visible(std::string_view text, const Font& font, const TextStyle& style);

// Writes the element, which inherits its font and colour. The origin is in the file's coordinates.
void write_text(OutputFile& file, Point origin, std::string_view text, const Font& font, const TextStyle& style);

// Gives the answer of cgiInquireTextExtent for a string whose glyphs' widths add up to `width` thousandths.
void text_extent(const TextShape& shape, Point origin, double width, size_t length, TobzPoint* answer);
