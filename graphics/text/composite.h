// Composite (Type 0) fonts. Such a font has no glyphs: it decodes a string into codes, each for one of its descendants.
// Every run of codes for one descendant goes to the plain function of show.h with that font current, and comes back
// here if that is composite too.
#pragma once

#include <vector>

#include "graphics/text/font_state.h"
#include "graphics/text/show.h"

// The codes of a string, and the descendant font of each.
struct MappedString {
  std::vector<uint8_t> codes;
  std::vector<PSObject> fonts;
};

// Keep the current font, and bring it back.
FontState t0save();
void t0restore(const FontState& font);

// At most four bytes as a number, the high one first.
uint32_t t0bytes(Bytes bytes);

// Decodes a string by a font's FMapType. One that ends in the middle of a code is `rangecheck`.
int t0map(const FontState& font, Bytes string, MappedString* mapped);

// The counterparts of psshow, psxyshow, pscshow, pskshow, psstringwidth and pscharpath.
int t0show(const std::optional<Spacing>& spacing, Bytes string);
int t0xyshow(std::span<const Point> steps, Bytes string);
int t0cshow(const PSObject& procedure, Bytes string);
int t0kshow(const PSObject& procedure, Bytes string);
int t0stringwidth(Bytes string, Point* width);
int t0charpath(Bytes string);
