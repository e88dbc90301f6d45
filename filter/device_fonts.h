// Device fonts as both devices know them: finding one, selecting it, and its glyphs' widths and outlines. Glyphs are
// known by the writer's glyph codes, so a re-encoded font measures and draws the right ones.
#pragma once

#include "filter/device_state.h"

// Of character space, in which device fonts have their widths and outlines.
constexpr int16_t kUnitsPerEm = 1000;

// The glyph that a character stands for.
struct DeviceGlyph {
  int32_t character;  // kEncodingSize for a glyph that the encoding lacks
  uint16_t code;
};

// Answers a query or a load from the font map or, when that is empty, the device's own list. A standard face is found
// by the name of the free font that it is made from too, such as NimbusSans-Regular for Helvetica. Answers 1 for no
// such font.
int find_device_font(FontRequest& request);

// Whether the letters A to Z of the request's font dictionary have their usual codes.
bool psdv_stdencoding(const FontRequest& request);

// Looks up the writer's code for each glyph name; a null or unknown name gets 0. `codes` are those of `known_names`,
// and only names that differ from these are looked up.
void psdv_glyphcodes(const GlyphNames& names, const GlyphNames& known_names, GlyphCodes& codes);

// Makes a font the one of `device_state`. The writer is not told.
void select_device_font(const FontRequest& request);

// A character of the selected font, or the glyph of this name when there is one.
DeviceGlyph device_glyph(int32_t character, const char* name);

// A glyph's true width, in character space.
int16_t glyph_width(DeviceGlyph glyph);

// A glyph's outline, in character space.
IntPath glyph_outline(DeviceGlyph glyph);

void answer_glyph(GlyphRequest& request);

// Where a string starts, the translation of the font matrix included.
IntPoint text_origin(const TextRequest& request);

// Gives the writer the selected font's code table.
void send_code_table();

// A glyph as a text of its own. No text can hold byte 0 or a glyph outside the encoding, so for these another byte is
// lent the glyph in the writer's code table while this object lives.
class GlyphText {
 public:
  explicit GlyphText(DeviceGlyph glyph);
  ~GlyphText();
  GlyphText(const GlyphText&) = delete;
  GlyphText& operator=(const GlyphText&) = delete;

  // Whether a glyph can be sent as its own character.
  static bool is_plain(DeviceGlyph glyph) { return glyph.character > 0 && glyph.character < kEncodingSize; }

  const char* text() const { return text_; }

 private:
  bool borrowed_;
  char text_[2] = {};
};
