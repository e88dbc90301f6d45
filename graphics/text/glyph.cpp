#include "graphics/text/glyph.h"

#include <algorithm>

#include "base/scope_exit.h"
#include "graphics/color/device_color.h"
#include "graphics/gstate.h"
#include "graphics/paint/fill.h"
#include "graphics/paint/stroke.h"
#include "graphics/path/geometry.h"
#include "graphics/text/font.h"
#include "graphics/text/text_cache.h"
#include "interp/dictionary.h"
#include "interp/execute.h"
#include "runtime/numeric.h"

namespace {

IntPoint place(const PSMatrix& matrix, Point point) { return truncated(pstrans(matrix, point)); }

// The interned text of a glyph's name, or null for a code that the encoding leaves out.
const char* name_text_of(GlyphId id) { return id.name ? id.name : (*gxs->font.glyph_names)[id.code]; }

PSObject name_of(GlyphId id) {
  const char* const text = name_text_of(id);
  return text ? composite_object(PSTYPE_NAME, text, std::string_view(text).size()) : text_cache().notdef;
}

}  // namespace

[[gnu::cold]] CodeLookups& TextCache::other_code_lookups(const PixIndex* font,
                                                         const std::shared_ptr<const GlyphNames>& names,
                                                         uint64_t changes) {
  if (!code_lookups) code_lookups = std::make_unique<std::array<CodeLookups, kMostCodeLookups>>();
  std::array<CodeLookups, kMostCodeLookups>& all = *code_lookups;
  auto found =
      std::ranges::find_if(all, [&](const CodeLookups& codes) { return codes.font == font && codes.names == names; });
  if (found == all.end()) {
    found = all.begin() + static_cast<ptrdiff_t>(next_code_lookups);
    next_code_lookups = (next_code_lookups + 1) % all.size();
    found->font = font;
    found->names = names;
    found->forget(changes);
  }
  last_code_lookups = static_cast<size_t>(found - all.begin());
  return *found;
}

namespace {

// The search of find_charstring, which remembers a code's charstring in `codes` if there are any. Out of line, as the
// common route finds it remembered.
[[gnu::noinline]] int search_charstring(GlyphId id, CodeLookups* codes, const PSObject** entry) {
  TextCache& cache = text_cache();
  const PixIndex* const font = gxs->font.dictionary.dictionary();
  const PSObject* const charstrings = cache.lookups.find(font, cache.char_strings_key);
  if (!charstrings || charstrings->type != PSTYPE_DICT) return fail(PSERR_INVALIDFONT);
  const char* const name = name_text_of(id);
  *entry = name ? cache.lookups.find_interned(charstrings->dictionary(), name) : nullptr;
  if (*entry && codes) {
    if (codes->charstrings != charstrings || codes->charstrings_dictionary != charstrings->dictionary()) {
      codes->forget(codes->changes);
      codes->charstrings = charstrings;
      codes->charstrings_dictionary = charstrings->dictionary();
    }
    codes->entries[id.code] = *entry;
  }
  if (!*entry) *entry = cache.lookups.find(charstrings->dictionary(), cache.notdef);
  return 0;
}

// Where the glyph's charstring lies in the font's CharStrings, or null where it has none. A code's is remembered.
int find_charstring(GlyphId id, const PSObject** entry) {
  if (id.name) return search_charstring(id, nullptr, entry);
  CodeLookups& codes = text_cache().code_lookups_of(gxs->font.dictionary.dictionary(), gxs->font.glyph_names);
  const PSObject* const charstrings = codes.charstrings;
  if (charstrings && charstrings->type == PSTYPE_DICT && charstrings->dictionary() == codes.charstrings_dictionary) {
    *entry = codes.entries[id.code];
    if (*entry) return 0;
  }
  return search_charstring(id, &codes, entry);
}

// The three functions for the kinds of font leave the width in character space.

int make_type1_glyph(GlyphId id, GlyphUse use, const PSMatrix& matrix, Glyph* glyph) {
  TextCache& cache = text_cache();
  const PSObject* entry;
  if (find_charstring(id, &entry)) return 1;
  if (!entry) return 0;

  const PSObject charstring = *entry;
  OutlineCache::Entry* known = cache.outlines.find(charstring, gxs->font);
  if (!known) {
    // The call of an OtherSubr takes of the stacks; a glyph found decoded takes nothing.
    const OwnRoom own;
    CharstringState state(gxs->font, use == GlyphUse::kWidth);
    if (run_charstring(charstring, state)) return 1;
    known = cache.outlines.remember(charstring, state);
    if (!known) {
      glyph->width = to_point(state.width);
      if (use != GlyphUse::kWidth) place_outline(matrix, state.outline, &glyph->outline);
      return 0;
    }
  }
  glyph->width = to_point(known->width);
  if (use == GlyphUse::kWidth) return 0;
  glyph->shared = cache.outlines.place(*known, matrix);
  glyph->point_for_point = known->point_for_point;
  glyph->kinds_number = known->kinds_number;
  return 0;
}

// Sets up the graphics state in which a Type 3 procedure runs. For `charpath` it builds its path in character space.
void enter_glyph_space(GlyphUse use, PSMatrix matrix) {
  if (!gxs->path->points.empty()) {
    matrix.tx += gxs->path->points.back().position.x;
    matrix.ty += gxs->path->points.back().position.y;
  }
  gxs->ctm = use == GlyphUse::kPath ? PSMatrix{} : matrix;
  if (use != GlyphUse::kPaint) gxs->no_paint = true;
  clear_path(gxs->path);
}

int make_type3_glyph(GlyphId id, GlyphUse use, const PSMatrix& matrix, Glyph* glyph) {
  const PSObject selector = gxs->font.builds_by_name ? name_of(id) : ps_int(code_of(id) % kEncodingSize);
  const PSObject procedure = gxs->font.glyph_procedure;
  // The procedure may show glyphs of another font, which must not leave their width behind as its own.
  const ScopedValue width_x(psc->charwidth_x, 0.0f), width_y(psc->charwidth_y, 0.0f);
  const ScopedValue deeper(psc->type3_depth, psc->type3_depth + 1);
  const SavedGState saved;
  if (saved.failed()) return 1;
  enter_glyph_space(use, matrix);
  if (pspush({gxs->font.dictionary, selector}) || psrunproc(procedure)) return 1;
  glyph->width = {psc->charwidth_x, psc->charwidth_y};
  if (use != GlyphUse::kPath) return 0;
  for (const PathPoint& point : gxs->path->points) {
    poll_work();
    glyph->outline.points.push_back(place(matrix, point.position));
    glyph->outline.kinds.push_back(point.kind);
  }
  return 0;
}

int make_device_glyph(GlyphId id, GlyphUse use, const PSMatrix& matrix, Glyph* glyph) {
  if (keep_device_font_selected()) return 1;
  GlyphRequest request{.glyph_name = id.name, .code = code_of(id), .outline_wanted = use != GlyphUse::kWidth};
  if (send_to_device(DEV_GLYPH, &request)) return 1;
  glyph->width = request.width;
  place_outline(matrix, {std::move(request.points), std::move(request.kinds)}, &glyph->outline);
  return 0;
}

int make_glyph(GlyphId id, GlyphUse use, const PSMatrix& matrix, Glyph* glyph) {
  switch (gxs->font.glyph_source()) {
    case kType1Font: return make_type1_glyph(id, use, matrix, glyph);
    case kType3Font: {
      const OwnRoom own;
      return make_type3_glyph(id, use, matrix, glyph);
    }
    case kType42Font: return 0;
    case kDeviceFont: {
      const OwnRoom own;
      return make_device_glyph(id, use, matrix, glyph);
    }
    default: return fail(PSERR_INVALIDFONT);
  }
}

// The points are those that the fill made of the path, if it made them, and the colour is the one that it took, where
// that is what paint_color would answer again. Then nothing has changed the points either, so the line has them as the
// fill sent them.
[[gnu::hot]] int draw_glyph_edge(const PlacedOutline* placed, const Path& path, IntPath& points,
                                 const FillForLine& fill, PolyLine& line) {
  line.points_of_fill = 0;
  if (fill.plain_color) {
    line.color = *fill.plain_color;
    line.points_of_fill = fill.number;
  } else if (paint_color(&line.color)) {
    return 1;
  }
  line.outline = fill.points;
  if (line.outline.points.empty()) {
    line.points_of_fill = 0;
    if (placed) {
      line.outline = place_int_points(placed->outline, placed->offset, points.points);
    } else {
      copy_int_path(path, points);
      line.outline = points.outline();
    }
  }
  return pslinout(line);
}

}  // namespace

int psgetchar(GlyphId id, GlyphUse use, const PSMatrix& matrix, Glyph* glyph) {
  poll_work();
  glyph->width = {};
  glyph->outline.points.clear();
  glyph->outline.kinds.clear();
  glyph->shared.reset();
  glyph->point_for_point = false;
  glyph->kinds_number = 0;
  // An earlier glyph of the string may have left a state without a font.
  if (!gxs->font.exists()) return fail(PSERR_INVALIDFONT);
  // What a glyph takes of the stacks, such as the call of a BuildChar or of an OtherSubr, is not the document's: each
  // kind of font takes its own room where it may need it.
  const PSMatrix whole = gxs->font.has_own_widths() ? psconcat(gxs->font.units, matrix) : matrix;
  if (make_glyph(id, use, whole, glyph)) return 1;
  glyph->width = pstrans(whole, glyph->width, Quantity::kDistance);
  return 0;
}

int code_of(GlyphId id) {
  if (!id.name) return id.code;
  const GlyphNames& names = *gxs->font.glyph_names;
  auto found = std::find(names.begin(), names.end(), id.name);
  if (found == names.end()) found = std::find(names.begin(), names.end(), text_cache().notdef.text().data());
  return static_cast<int>(found - names.begin());
}

[[gnu::hot]] int psglyphfill(const Outline& outline, bool point_for_point, uint64_t kinds_number, Point origin,
                             Path& path, IntPath& points, PolyLine& edge) {
  // Most outlines make their path point for point, so a fill that needs only its integer points is spared the path.
  const PlacedOutline placed{outline, origin, kinds_number};
  const bool is_placed = point_for_point || places_point_for_point(outline);
  if (!is_placed) {
    PATH_Clear(path);
    if (append_outline(path, outline, origin)) return 1;
  }
  if (gxs->no_paint) return 0;
  const ScopedValue filling(psc->glyph_fill, 1);
  // A plain colour stays as the fill took it, since nothing of the document's runs before the edge takes it again.
  FillForLine fill;
  if (is_placed) {
    if (fill_placed_outline(FillRule::kNonzero, placed, path, points, &fill)) return 1;
  } else {
    points.points.clear();
    points.kinds.clear();
    if (fill_own_path(FillRule::kNonzero, path, points)) return 1;
    fill.points = points.outline();
  }
  return !psc->no_glyph_outline && draw_glyph_edge(is_placed ? &placed : nullptr, path, points, fill, edge);
}
