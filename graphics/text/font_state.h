// What the graphics state knows of the current font. It is copied with every `gsave`, so the tables are shared.
#pragma once

#include <memory>

#include "graphics/device.h"

// The FontType, plus 100 for a device font and 200 for an embedded one.
using FontKind = int32_t;

struct FontState {
  PSObject dictionary;  // null when there is no font
  FontKind kind = 0;
  PSMatrix matrix;
  PSObject subrs;
  PSObject other_subrs;
  int32_t len_iv = 0;
  PSObject glyph_procedure;
  bool builds_by_name = false;  // the procedure is BuildGlyph, not BuildChar
  std::shared_ptr<const GlyphNames> glyph_names;
  std::shared_ptr<const GlyphWidths> glyph_widths;

  // Every object held here, for `restore` to keep alive.
  void list_objects(std::vector<PSObject>& objects) const {
    objects.insert(objects.end(), {dictionary, subrs, other_subrs, glyph_procedure});
  }
};

// Brings the current font, if there is one, up to date after the CTM or the whole graphics state has changed.
int reselect_font();
