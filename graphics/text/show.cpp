#include "graphics/text/show.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/scope_exit.h"
#include "graphics/color/device_color.h"
#include "graphics/gstate.h"
#include "graphics/path/geometry.h"
#include "graphics/text/composite.h"
#include "graphics/text/font.h"
#include "graphics/text/glyph.h"
#include "graphics/text/text_cache.h"
#include "interp/execute.h"
#include "runtime/numeric.h"

namespace {

int require_font() { return gxs->font.exists() ? 0 : fail(PSERR_INVALIDFONT); }

int require_font_and_point() { return require_font() || (gxs->path->points.empty() && fail(PSERR_NOCURRENTPOINT)); }

bool font_is_composite() { return gxs->font.kind == kCompositeFont; }

// The document may have changed the Encoding since `setfont`.
int refresh_encoding() { return font_is_composite() ? fail(PSERR_INVALIDFONT) : psftenc(gxs->font); }

// In device space. There must be one.
Point current_point() { return gxs->path->points.back().position; }

int move_to(Point position) { return PATH_MoveCurPoint(gxs->path.edit(), position); }

Point to_device(Point distance) { return pstrans(gxs->ctm, distance, Quantity::kDistance); }

// What the spacing adds to the widths of a string, in user space.
Point extra_width(const std::optional<Spacing>& spacing, Bytes string) {
  if (!spacing) return {};
  const auto matches = std::count(string.begin(), string.end(), spacing->character);
  return spacing->each * static_cast<float>(string.size()) + spacing->after_character * static_cast<float>(matches);
}

// The width in character space of a string in a device font. The device is asked once for each code.
int sum_device_widths(Bytes string, Point* sum) {
  if (keep_device_font_selected()) return 1;
  poll_bytes(string.size());
  DeviceSelection& selection = text_cache().selection;
  Point total;
  for (const uint8_t code : string) {
    if (!selection.answered[code]) {
      Glyph glyph;
      if (psgetchar({.code = code}, GlyphUse::kWidth, PSMatrix{}, &glyph)) return 1;
      selection.answers[code] = glyph.width;
      selection.answered[code] = true;
    }
    total = total + selection.answers[code];
  }
  *sum = total;
  return 0;
}

// psstringwidth for a font that is not composite and whose encoding is fresh.
int measure(const char* glyph_name, Bytes string, Point* width) {
  const PSMatrix matrix = gxs->font.matrix;
  if (gxs->font.glyph_source() == kDeviceFont && !glyph_name) {
    if (sum_device_widths(string, width)) return 1;
    *width = pstrans(matrix, *width, Quantity::kDistance);
    return 0;
  }
  *width = {};
  Glyph glyph;
  for (const uint8_t code : string) {
    if (psgetchar({glyph_name, code}, GlyphUse::kWidth, matrix, &glyph)) return 1;
    *width = *width + glyph.width;
  }
  return 0;
}

bool device_draws_text() { return gxs->font.is_known_to_device() && gxc->has(DCAP_TEXT); }

int put_spacing(const Spacing& spacing, TextRequest& request) {
  const PSMatrix& m = gxs->font.matrix;
  // Text of size 0 is legal, and too small for anyone to see its spacing.
  if (m.a * m.d == m.b * m.c) return 0;
  request.has_extras = true;
  request.extra_character = spacing.character;
  return psitrans(m, spacing.each, &request.extra_each, Quantity::kDistance) ||
         psitrans(m, spacing.after_character, &request.extra_after_character, Quantity::kDistance);
}

int send_text(const std::optional<Spacing>& spacing, Bytes string, const char* glyph_name) {
  if (gxs->output_off || gxs->no_paint) return 0;
  TextRequest request{.glyph_name = glyph_name, .bytes = string};
  request.origin = truncated(current_point());
  if ((spacing && put_spacing(*spacing, request)) || psnatcolor(&request.color)) return 1;
  // A transfer function may have set another font.
  if (!device_draws_text()) return fail(PSERR_INVALIDFONT);
  return keep_device_font_selected() || send_to_device(DEV_TEXT, &request);
}

int show_on_device(const std::optional<Spacing>& spacing, Bytes string, const char* glyph_name) {
  const Point origin = current_point();
  Point width;
  if (send_text(spacing, string, glyph_name) || measure(glyph_name, string, &width)) return 1;
  return move_to(origin + to_device(width + extra_width(spacing, string)));
}

int show_glyphs(const std::optional<Spacing>& spacing, Bytes string, const char* glyph_name) {
  const PSMatrix matrix = psfontmtx();
  // Room for the path of a glyph whose fill cannot take its points as they are. It is the string's own, and no object.
  Path path;
  const ScopeExit free_attachments([&] { PATH_Clear(path); });
  // The room for the glyphs' points and outlines is kept from one string to the next. A string that the colour
  // procedures show while this one is drawn finds it lent, and makes room of its own.
  TextCache& cache = text_cache();
  IntPath points = std::exchange(cache.glyph_points, {});
  Glyph glyph;
  glyph.outline = std::exchange(cache.glyph_outline, {});
  const ScopeExit give_back([&] {
    cache.glyph_points = std::move(points);
    cache.glyph_outline = std::move(glyph.outline);
  });
  // So is the line for the glyphs' edges. Neither the device nor the stroke's route writes into it, so what it keeps of
  // the default style holds; each glyph gives it its colour and points.
  std::optional<PolyLine> own_edge;
  PolyLine& edge = cache.glyph_edge_lent ? own_edge.emplace() : cache.glyph_edge;
  const ScopedValue edge_lent(cache.glyph_edge_lent, true);
  Point position = current_point();
  for (const uint8_t code : string) {
    if (psgetchar({glyph_name, code}, GlyphUse::kPaint, matrix, &glyph)) return 1;
    const Point origin = position;
    position = position + glyph.width;
    if (spacing) position = position + to_device(extra_width(spacing, {&code, 1}));
    if (move_to(position)) return 1;
    const Outline outline = glyph.placed_outline();
    if (outline.points.empty()) continue;
    if (psglyphfill(outline, glyph.point_for_point, glyph.kinds_number, origin, path, points, edge)) return 1;
  }
  return 0;
}

// Binds the text to the points from `first` up to the closing moveto.
void attach_text(int first, Bytes string, const PSMatrix& matrix) {
  const PSObject* id = gxs->font.exists() ? font_entry(gxs->font.dictionary, "UniqID", kInteger) : nullptr;
  auto text = std::make_unique<CharPathText>(
      CharPathText{id ? static_cast<uint32_t>(id->integer()) : 0, std::string(as_text(string)), matrix});
  Path& path = gxs->path.edit();
  const int count = PATH_Size(path) - 1 - first;
  if (count > 0 && PATH_Attach(path, {first, count, text.get(), pscp_free, pscp_clone})) (void)text.release();
}

}  // namespace

int psshowstr(const std::optional<Spacing>& spacing, Bytes string, const char* glyph_name) {
  if (require_font_and_point() || refresh_encoding()) return 1;
  uint8_t code;
  if (glyph_name) {
    code = static_cast<uint8_t>(code_of({glyph_name}));
    string = {&code, 1};
  }
  return device_draws_text() ? show_on_device(spacing, string, glyph_name) : show_glyphs(spacing, string, glyph_name);
}

int psshow(const std::optional<Spacing>& spacing, Bytes string) {
  if (require_font_and_point()) return 1;
  return font_is_composite() ? t0show(spacing, string) : psshowstr(spacing, string);
}

int psxyshow(std::span<const Point> steps, Bytes string) {
  if (require_font_and_point()) return 1;
  if (font_is_composite()) return t0xyshow(steps, string);
  if (steps.size() < string.size()) return fail(PSERR_RANGECHECK);
  Point position = current_point();
  for (size_t i = 0; i < string.size(); ++i) {
    position = position + to_device(steps[i]);
    if (psshowstr(std::nullopt, string.subspan(i, 1)) || move_to(position)) return 1;
  }
  return 0;
}

int psglyphshow(const char* glyph_name) { return psshowstr(std::nullopt, {}, glyph_name); }

int pscshow(const PSObject& procedure, Bytes string) {
  if (require_font_and_point()) return 1;
  if (font_is_composite()) return t0cshow(procedure, string);
  for (const uint8_t code : string) {
    Point width;
    const OwnRoom own;  // the operands are for the procedure
    if (psstringwidth(nullptr, {&code, 1}, &width)) return 1;
    if (pspush({ps_int(code), ps_real(width.x), ps_real(width.y)}) || psrunproc(procedure)) return 1;
  }
  return 0;
}

int pskshow(const PSObject& procedure, Bytes string) {
  if (require_font_and_point()) return 1;
  if (font_is_composite()) return t0kshow(procedure, string);
  for (size_t i = 0; i < string.size(); ++i) {
    const OwnRoom own;  // the operands are for the procedure
    if (i > 0 && (pspush({ps_int(string[i - 1]), ps_int(string[i])}) || psrunproc(procedure))) return 1;
    if (psshowstr(std::nullopt, string.subspan(i, 1))) return 1;
  }
  return 0;
}

int psstringwidth(const char* glyph_name, Bytes string, Point* width) {
  if (require_font()) return 1;
  if (font_is_composite() && !glyph_name) return t0stringwidth(string, width);
  const uint8_t any_code = 0;
  return refresh_encoding() || measure(glyph_name, glyph_name ? Bytes(&any_code, 1) : string, width);
}

int pscharpath(Bytes string) {
  if (require_font_and_point()) return 1;
  if (font_is_composite()) return t0charpath(string);
  if (refresh_encoding()) return 1;
  const PSMatrix matrix = psfontmtx();
  // The first glyph's moveto replaces one that ends the path.
  const int first = PATH_Size(*gxs->path) - (gxs->path->points.back().kind == PATH_MOVETO);
  Glyph glyph;
  Point position = current_point();
  for (const uint8_t code : string) {
    if (psgetchar({.code = code}, GlyphUse::kPath, matrix, &glyph)) return 1;
    if (append_outline(gxs->path.edit(), glyph.placed_outline(), position)) return 1;
    position = position + glyph.width;
  }
  if (move_to(position)) return 1;
  attach_text(first, string, matrix);
  return 0;
}

void pscp_free(void* text) { delete static_cast<CharPathText*>(text); }

int pscp_clone(const void* text, void** copy) {
  try {
    *copy = text ? new CharPathText(*static_cast<const CharPathText*>(text)) : nullptr;
    return 0;
  } catch (const std::bad_alloc&) {
    return fail(PSERR_SYSMEM);
  }
}
