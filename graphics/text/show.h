// Strings: showing, measuring and tracing them in the current font.
//
// A font that the device knows is shown by handing over the whole string; any other glyph by glyph. Either way the
// current point advances by exactly what psstringwidth answers. Glyph procedures, `kshow` procedures and colour
// functions may replace the font or the path in mid-string, so each step looks at the graphics state afresh.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/budget.h"
#include "graphics/matrix.h"
#include "streams/stream.h"

// The extra distances of `ashow` and `widthshow`, in user space.
struct Spacing {
  Point each = {};
  int32_t character = 0;
  Point after_character = {};
};

// What `charpath` attaches to the points that it adds.
struct CharPathText {
  uint32_t font_id;  // the font's UniqID, or 0
  std::string text;
  PSMatrix glyph_matrix;
  Charge charge{text.size()};
};

// Shows a string in a font that is not composite; with a glyph name, that one glyph instead.
int psshowstr(const std::optional<Spacing>& spacing, Bytes string, const char* glyph_name = nullptr);

// `show`, `ashow`, `widthshow` and `awidthshow`.
int psshow(const std::optional<Spacing>& spacing, Bytes string);

// `xshow`, `yshow` and `xyshow`, with a step in user space for each glyph; `rangecheck` when they are too few.
int psxyshow(std::span<const Point> steps, Bytes string);

// `glyphshow`. The name is interned.
int psglyphshow(const char* glyph_name);

// `cshow`.
int pscshow(const PSObject& procedure, Bytes string);

// `kshow`.
int pskshow(const PSObject& procedure, Bytes string);

// The width in user space of a string; with a glyph name, of that one glyph instead.
int psstringwidth(const char* glyph_name, Bytes string, Point* width);

// `charpath`. Outlines for filling and for stroking are the same.
int pscharpath(Bytes string);

// Free and copy a CharPathText for the path that carries it.
void pscp_free(void* text);
int pscp_clone(const void* text, void** copy);
