#include "graphics/paint/pattern.h"

#include "graphics/paint/output.h"
#include "graphics/path/clip.h"
#include "graphics/path/geometry.h"
#include "interp/dictionary.h"
#include "interp/execute.h"

namespace {

// A cell with a side of fewer device units than this has no size.
constexpr double kLeastCellSide = 0.01;

// Of more tiles than this, only those near the clip are painted. Fewer are all painted, since a device that measures a
// picture looks beyond the clip.
constexpr double kManyTiles = 4096;

// All that is needed of the colour space and the dictionary, which the procedure is free to change.
struct Pattern {
  PSObject dictionary;
  Ref<CSpace> color_space;  // of an uncoloured pattern
  PSObject procedure = {};
  Vector cell_corner = {};
  Vector cell_size = {};
};

// The tiles along one axis, numbered from the edge of the path's box.
struct TileRange {
  double first;
  double last;

  int64_t count() const { return saturate<int64_t>(last - first + 1); }
};

// Finds an entry that must be an array.
int fetch_array(const PSObject& dictionary, std::string_view key, PSObject* array) {
  const PSObject* value = ps_dictfind(dictionary.dictionary(), key);
  if (!value) return fail(PSERR_UNDEFINED);
  *array = *value;
  return psverify(kArray, *array);
}

int read_cell(Pattern& pattern) {
  PSObject array;
  if (fetch_array(pattern.dictionary, "BBox", &array)) return 1;
  const std::span<const PSObject> box = array.elements();
  if (box.size() < 4 || !std::ranges::all_of(box.first(4), &PSObject::is_number)) return fail(PSERR_TYPECHECK);
  const Point one{box[0].number(), box[1].number()};
  const Point other{box[2].number(), box[3].number()};
  pattern.cell_corner = {std::min(one.x, other.x), std::min(one.y, other.y)};
  pattern.cell_size = {std::abs(other.x - one.x), std::abs(other.y - one.y)};
  return 0;
}

int check_cell_size(Vector size) {
  const auto is_sizeable = [](double side, Vector axis) { return side * axis.length() >= kLeastCellSide; };
  const PSMatrix& m = gxs->ctm;
  return is_sizeable(size.x, {m.a, m.b}) && is_sizeable(size.y, {m.c, m.d}) ? 0 : fail(PSERR_RANGECHECK);
}

// Takes on the state that `makepattern` kept, but for what is being filled and where the marks may go.
int enter_pattern_state(const PSObject& dictionary) {
  const PSObject* implementation = ps_dictfind(dictionary.dictionary(), "Implementation");
  if (!implementation) return fail(PSERR_UNREGISTERED);
  if (psverify(kGState, *implementation)) return 1;
  GState state = load_gstate(*implementation);
  state.path = gxs->path;
  state.clip = gxs->clip;
  state.output_off = gxs->output_off;
  state.no_paint = gxs->no_paint;
  return set_current_gstate(state);
}

TileRange all_tiles(float low, float high, double step) {
  return {0, std::trunc(static_cast<float>((double{high} - low) / step))};
}

// One tile is spared on either side, because a procedure may draw beyond its cell.
void narrow(TileRange& tiles, double origin, double step, double low, double high) {
  tiles.first = std::max(tiles.first, std::floor((low - origin) / step) - 1);
  tiles.last = std::min(tiles.last, std::floor((high - origin) / step) + 1);
}

int paint_tile(const Pattern& pattern, Vector offset) {
  poll_work();
  const OwnRoom own;  // the state, the offset and the operand of the procedure
  const SavedGState saved;
  if (saved.failed()) return 1;
  if (pattern.color_space) gxs->color_space = pattern.color_space;
  return pspush({ps_real(offset.x), ps_real(offset.y)}) || psexop(OP_TRANSLATE) || pspush(pattern.dictionary) ||
         psrunproc(pattern.procedure);
}

// The area is in pattern space, what is visible in device space.
int paint_tiles(const Pattern& pattern, const Box& area, const IntBox& visible) {
  const Vector step = pattern.cell_size;
  TileRange columns = all_tiles(area.low.x, area.high.x, step.x);
  TileRange rows = all_tiles(area.low.y, area.high.y, step.y);
  if ((columns.last + 1) * (rows.last + 1) > kManyTiles) {
    PSMatrix inverse;
    if (psinvmtx(gxs->ctm, &inverse)) return 1;
    const Box shown = transform_box(inverse, {to_point({visible.x0, visible.y0}), to_point({visible.x1, visible.y1})});
    narrow(columns, area.low.x, step.x, shown.low.x, shown.high.x);
    narrow(rows, area.low.y, step.y, shown.low.y, shown.high.y);
  }
  if (columns.count() < 1) return 0;
  const Vector first = Vector(columns.first * step.x, rows.first * step.y) + area.low - pattern.cell_corner;
  for (int64_t row = 0; row < rows.count(); ++row) {
    for (int64_t column = 0; column < columns.count(); ++column) {
      if (paint_tile(pattern, first + Vector(column * step.x, row * step.y))) return 1;
    }
  }
  return 0;
}

}  // namespace

int fill_with_pattern(FillRule rule) {
  Pattern pattern{CSPACE_GetPatternDict(*gxs->color_space), nullptr};
  if (pattern.dictionary.type != PSTYPE_DICT) return 0;
  if (CSPACE_GetPaintType(*gxs->color_space) != kColoredPattern) {
    pattern.color_space = CSPACE_GetSubCSpace(*gxs->color_space);
  }
  const IntBox visible = clip_bounds().value_or(emulated_area());
  const SavedGState saved;
  Box area;
  if (saved.failed() || enter_pattern_state(pattern.dictionary) || PATH_GetBBox(*gxs->path, &area, Space::kUser) ||
      psclip(rule)) {
    return 1;
  }
  clear_path(gxs->path);
  return read_cell(pattern) || fetch_array(pattern.dictionary, "PaintProc", &pattern.procedure) ||
         check_cell_size(pattern.cell_size) || paint_tiles(pattern, area, visible);
}
