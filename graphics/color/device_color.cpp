#include "graphics/color/device_color.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/trap.h"
#include "graphics/color/current_color.h"
#include "graphics/gstate.h"
#include "runtime/numeric.h"

namespace {

// Inks pass through 1 - x twice, and the rounding of that must not cost them a level.
constexpr double kInkFactor = 255.001;

constexpr int kFewestGrayPens = 4;
constexpr int kMostGrayPens = 256;
constexpr int kFewestColorPens = 10;
constexpr int kMostColorPens = 1024;

uint16_t intensity(float value, double factor) { return saturate<uint8_t>(static_cast<float>(value * factor)); }

// Transfer functions work on light, whatever the model.
int to_intensities(Color color, DevColorModel model, DevColor* intensities) {
  const bool inks = model == DEVMODEL_CMYK;
  *intensities = {};
  for (int i = 0; i < components_of(model); ++i) {
    float light = inks ? 1 - color[i] : color[i];
    if (pstransfer(model == DEVMODEL_GRAY ? kGrayTransfer : i, &light)) return 1;
    (*intensities)[i] = inks ? intensity(1 - light, kInkFactor) : intensity(light, kFullLevel);
  }
  return 0;
}

// The intensities of a colour that no procedure of the document's takes part in: one of a space without a base, under
// no transfer, black generation or undercolour removal. They follow from the model and the space's own numbers alone,
// which are therefore the whole key. The last such colour is kept, since a page paints many marks in one colour and a
// glyph paints its fill and then its edge.
struct PlainColor {
  DevColorModel model{};
  CSpaceFamily family{};
  int component_count = 0;
  Color components{};
  DevColor intensities{};
  bool known = false;

  bool matches(DevColorModel asked, const CSpace& space) const {
    return known && model == asked && family == space.family && component_count == space.component_count &&
           std::memcmp(components.data(), space.components.data(), sizeof components) == 0;
  }
};
PlainColor last_plain_color;

bool is_null(const PSObject& object) { return object.type == PSTYPE_NULL; }

bool runs_no_procedure(const CSpace& space) {
  const auto& transfer = gxs->transfer;
  return !space.base && is_null(transfer[0]) && is_null(transfer[1]) && is_null(transfer[2]) && is_null(transfer[3]) &&
         is_null(gxs->black_generation) && is_null(gxs->undercolor_removal);
}

// Works the colour out, and keeps it if it is plain.
[[gnu::noinline]] int work_out_color(DevColorModel model, DevColor* intensities, bool& is_plain) {
  const CSpace& space = *gxs->color_space;
  is_plain = runs_no_procedure(space);
  const auto current = model == DEVMODEL_CMYK ? pscurcmykcolor : model == DEVMODEL_RGB ? pscurrgbcolor : pscurgray;
  Color color;
  if (current(&color) || to_intensities(color, model, intensities)) return 1;
  if (is_plain) last_plain_color = {model, space.family, space.component_count, space.components, *intensities, true};
  return 0;
}

// The remembered intensities of the current colour in a model, if they are those of a plain colour that is current.
// Only colours in the three models are remembered, so the model needs no other test.
const DevColor* remembered_color(DevColorModel model) {
  const CSpace& space = *gxs->color_space;
  return last_plain_color.matches(model, space) && runs_no_procedure(space) ? &last_plain_color.intensities : nullptr;
}

// A model that is none of the three gets no intensities: the record keeps what it had, and no procedure runs.
int color_in_model(DevColorModel model, DevColor* intensities, bool& is_plain) {
  is_plain = true;
  if (const DevColor* remembered = remembered_color(model)) {
    *intensities = *remembered;
    return 0;
  }
  if (model != DEVMODEL_RGB && model != DEVMODEL_CMYK && model != DEVMODEL_GRAY) return 0;
  return work_out_color(model, intensities, is_plain);
}

uint16_t level(int step, int steps) { return static_cast<uint16_t>(step * kFullLevel / std::max(steps - 1, 1)); }

int step_of(int value, int steps) { return std::min(value, kFullLevel) * (steps - 1) / kFullLevel; }

PenLayout layout_for(DevColorModel model, int count) {
  if (model == DEVMODEL_GRAY) return {0, 0, count};
  const bool with_ramp = model == DEVMODEL_CMYK;
  const auto pens_for = [with_ramp](int side) { return side * side * side + (with_ramp ? side : 0); };
  int side = 1;
  while (pens_for(side + 1) < count) ++side;
  const int cube = side * side * side;
  return {cube, side, with_ramp ? count - cube : 0};
}

// The element that says everything about a colour without a hue, or -1.
int gray_element(const DevColor& color) {
  if (gxc->color_model == DEVMODEL_GRAY) return 0;
  return gxc->color_model == DEVMODEL_CMYK && color[0] == 0 && color[1] == 0 && color[2] == 0 ? 3 : -1;
}

int downloaded_pen(const DevColor& color) {
  const auto [cube, side, ramp] = gxs->pens;
  if (const int gray = gray_element(color); gray >= 0) return cube + step_of(color[gray], ramp);
  return (step_of(color[2], side) * side + step_of(color[1], side)) * side + step_of(color[0], side);
}

int nearest_pen(const DevColor& color) {
  const int gray = gray_element(color);
  const auto distance = [&](const DevColor& pen) {
    return gray >= 0 ? std::abs(pen[gray] - color[gray]) : psmchval(pen, color);
  };
  return static_cast<int>(std::ranges::min_element(gxc->pens, {}, distance) - gxc->pens.begin());
}

}  // namespace

int psnatcolor(DevColor* color) {
  bool is_plain;
  return color_in_model(gxc->color_model, color, is_plain);
}

int psinatcolor(DevColor* color) {
  return trap_guard(1, [color] {
    bool is_plain;
    return color_in_model(gxc->image_color_model, color, is_plain);
  });
}

[[gnu::hot]] int paint_color(DevColor* color, bool* is_plain) {
  bool plain = true;
  if (const DevColor* remembered = remembered_color(gxc->color_model)) {
    *color = *remembered;
  } else if (color_in_model(gxc->color_model, color, plain)) {
    return 1;
  }
  if (!gxc->has(DCAP_INTENSITY)) (*color)[0] = static_cast<uint16_t>(psgetclrindex(*color));
  if (is_plain) *is_plain = plain;
  return 0;
}

int pstransfer(int which, float* value) {
  return gxs->transfer[which].type != PSTYPE_NULL && apply_function(gxs->transfer[which], *value, value);
}

int psclrtable() {
  const bool gray = gxc->color_model == DEVMODEL_GRAY;
  if (gxc->pen_count < (gray ? kFewestGrayPens : kFewestColorPens)) return 1;
  gxs->pens = layout_for(gxc->color_model, std::min(gxc->pen_count, gray ? kMostGrayPens : kMostColorPens));
  const auto [cube, side, ramp] = gxs->pens;
  gxc->pen_count = cube + ramp;
  gxc->pens.assign(gxc->pen_count, {});
  for (int i = 0; i < cube; ++i)
    gxc->pens[i] = {level(i % side, side), level(i / side % side, side), level(i / side / side, side)};
  for (int i = 0; i < ramp; ++i) gxc->pens[cube + i][gray ? 0 : 3] = level(i, ramp);
  return 0;
}

int psgetclrindex(const DevColor& color) {
  const bool downloaded = gxc->has(DCAP_COLOR_TABLE) && !gxc->has(DCAP_INTENSITY);
  return downloaded ? downloaded_pen(color) : nearest_pen(color);
}

int psmchval(const DevColor& a, const DevColor& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}
