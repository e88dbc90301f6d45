// What the text code remembers for the length of a run. Nothing here points into storage that `restore` frees.
#pragma once

#include <bitset>
#include <memory>

#include "graphics/device.h"
#include "graphics/text/outline_cache.h"

// The font that the device was last told to use.
struct DeviceSelection {
  bool accepted = false;
  int32_t font_id = 0;
  PSMatrix matrix;
  std::shared_ptr<const GlyphNames> glyph_names;
  std::shared_ptr<const GlyphWidths> glyph_widths;

  // The device's answers for this font and encoding. They are in character space, so they hold for any matrix.
  std::bitset<kEncodingSize> answered;
  GlyphWidths answers;
};

struct TextCache {
  // The names that are needed for every string or glyph.
  PSObject encoding_key = ps_name("Encoding");
  PSObject char_strings_key = ps_name("CharStrings");
  PSObject notdef = ps_name(".notdef");

  DeviceSelection selection;
  OutlineCache outlines;

  // Room for the points of the glyphs being drawn, kept from one string to the next; a string being shown borrows it.
  IntPath glyph_points;
};

// The current context's cache. It is a counted object, and so goes with all the others at shut-down.
inline TextCache& text_cache() {
  if (!psc->text_cache) [[unlikely]]
    psc->text_cache = OBJ_New<TextCache>(OBJ_Destroy<TextCache>).release();
  return *psc->text_cache;
}
