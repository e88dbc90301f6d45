// One glyph of the current font, whatever its kind: from a charstring, from the document's procedure or from the
// device.
#pragma once

#include <memory>

#include "graphics/path/path.h"

// A glyph is asked for by its code, or for `glyphshow` by its name.
struct GlyphId {
  const char* name = nullptr;  // interned
  uint8_t code = 0;
};

enum class GlyphUse {
  kWidth,
  kPaint,  // a Type 3 glyph paints itself, and has no outline left to fill
  kPath,
};

struct Glyph {
  Point width;
  IntPath outline;  // relative to the glyph's origin, unless `shared` holds it
  // A remembered outline's placement, shared with the outline cache, which may drop it while the glyph is drawn.
  std::shared_ptr<IntPath> shared;
  // Set when the outline is known to make its path point for point (places_point_for_point), as a remembered one is;
  // otherwise the fill finds out.
  bool point_for_point = false;
  // A remembered outline's number for its kinds, as a FillPolygon carries it, or 0.
  uint64_t kinds_number = 0;

  // The outline, wherever it is held.
  Outline placed_outline() { return shared ? shared->outline() : outline.outline(); }
};

// Makes a glyph, with its width and outline passed through a matrix. This may run the document's procedures.
int psgetchar(GlyphId id, GlyphUse use, const PSMatrix& matrix, Glyph* glyph);

// The glyph's code in the current encoding. For a name that is not in it, that of ".notdef", or else kEncodingSize.
int code_of(GlyphId id);

// Fills the path of a glyph's outline put at its origin, and draws the thinnest line around it so that fine strokes do
// not drop out. `path` is room for the path, which is made there when the fill needs it, and `points` room for the
// integer points that the fill and the line share. `point_for_point` and `kinds_number` are the glyph's fields of those
// names. `edge` is a line of the default style that is kept for the glyphs of many strings, as making one takes longer
// than drawing some glyphs; each glyph gives it its own colour and points.
int psglyphfill(const Outline& outline, bool point_for_point, uint64_t kinds_number, Point origin, Path& path,
                IntPath& points, PolyLine& edge);
