// What the graphics state knows of the current font. It is copied with every `gsave`, so the tables are shared.
#pragma once

#include <memory>

#include "graphics/device.h"

// The FontType, plus 100 for a device font and 200 for an embedded one: a font of the document's that the device has
// agreed to draw with one of its own.
using FontKind = int32_t;

constexpr FontKind kCompositeFont = 0;
constexpr FontKind kType1Font = 1;
constexpr FontKind kType3Font = 3;
constexpr FontKind kType42Font = 42;
constexpr FontKind kDeviceKindOffset = 100;
constexpr FontKind kEmbeddedKindOffset = 200;
constexpr FontKind kDeviceFont = kType1Font + kDeviceKindOffset;

struct FontState {
  PSObject dictionary;  // null when there is no font
  FontKind kind = 0;
  PSMatrix matrix;              // the FontMatrix, followed by those of the composite fonts above
  int32_t composite_depth = 0;  // how many those are
  PSMatrix units;               // of an embedded font: from its glyphs' coordinates to the device's character space
  PSObject subrs;
  PSObject other_subrs;
  int32_t len_iv = 0;
  PSObject glyph_procedure;
  bool builds_by_name = false;  // the procedure is BuildGlyph, not BuildChar
  int32_t device_id = 0;
  const char* name = "";                          // interned
  std::shared_ptr<const GlyphNames> glyph_names;  // of every font but a composite one
  // The Encoding that `glyph_names` was read from, which holds while no array has changed since.
  const void* names_source = nullptr;
  int32_t names_source_length = 0;
  uint64_t names_array_changes = 0;
  std::shared_ptr<const GlyphWidths> glyph_widths;  // of an embedded font

  bool exists() const { return dictionary.type == PSTYPE_DICT; }
  bool is_known_to_device() const { return kind == kDeviceFont || kind > kEmbeddedKindOffset; }
  // Whether the font is embedded, and the device must be told how wide its glyphs are.
  bool has_own_widths() const {
    return kind == kType1Font + kEmbeddedKindOffset || kind == kType3Font + kEmbeddedKindOffset;
  }

  // The kind that says where the glyphs come from. An embedded Type 42 font has none but the device's.
  FontKind glyph_source() const {
    if (has_own_widths()) return kind - kEmbeddedKindOffset;
    return kind == kType42Font + kEmbeddedKindOffset ? kDeviceFont : kind;
  }

  // Every object held here, for `restore` to keep alive.
  void list_objects(std::vector<PSObject>& objects) const {
    objects.insert(objects.end(), {dictionary, subrs, other_subrs, glyph_procedure});
  }
};

// Brings the current font, if there is one, up to date after the CTM or the whole graphics state has changed. The
// device hears of it only when it would be told something new.
int reselect_font();
