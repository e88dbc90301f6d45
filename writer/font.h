// A font of the writer's font list: how SVG names it, and the true widths and the characters of its glyphs.
#pragma once

#include <vek/glyph_codes.h>

#include <cstdint>
#include <string>
#include <string_view>

struct Glyph {
  uint16_t width;    // in thousandths of the font size
  uint16_t unicode;  // 0: nothing is drawn
};

struct FontTable {
  uint16_t encoding[256];  // the built-in one, as glyph codes
  Glyph glyphs[VEK_GLYPH_CODE_LIMIT];
};

class Font {
 public:
  explicit Font(std::string_view name);

  // The family, weight and style, as attributes with a blank before each.
  const std::string& attributes() const { return attributes_; }
  // Whether the font holds signs, for which a viewer's substitute is unlikely to have the same widths.
  bool is_symbolic() const { return symbolic_; }
  uint16_t built_in_code(uint8_t byte) const { return table_->encoding[byte]; }
  Glyph glyph(uint16_t code) const { return table_->glyphs[code < VEK_GLYPH_CODE_LIMIT ? code : 0]; }

 private:
  const FontTable* table_;
  std::string attributes_;
  bool symbolic_ = false;
};

// The families of an ordinary roman font.
extern const std::string_view kSerifFamilies;
