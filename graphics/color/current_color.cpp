/*
 * Serves the document's colour operators on the colour space in the graphics state, which holds
 * the current colour as well. Setting a space installs a new one with its initial colour; setting
 * a colour takes operands from the stack, and HSB is first rewritten there as RGB so that both
 * share one path. Reading a colour back in a device model goes through convert_current, which
 * keeps the space alive while the document's procedures run.
 */
#include "graphics/color/current_color.h"

#include <algorithm>
#include <cmath>

#include "graphics/gstate.h"
#include "interp/dictionary.h"

namespace {

constexpr int kHueSectors = 6;
// Components closer than this count as equal, which keeps psrgb2hsb from dividing by a spread of
// 0.
constexpr float kGrayTolerance = 1e-6f;

int convert_current(int (*convert)(const CSpace&, Color*), Color* color) {
  // The tint transform is the document's code and may replace the current colour space, so hold our own reference.
  const SharedColorSpace space = gxs->color_space;
  return convert(*space, color);
}

}  // namespace

int pssetcolorspace(const PSObject& description) {
  Ref<CSpace> space = CSPACE_New(description, true);
  if (!space) return 1;
  // Reached after the description has passed, so a faulty one leaves the current space and colour
  // alone.
  gxs->color_space = std::move(space);
  return 0;
}

int pscurcolorspace(PSObject* array) { return CSPACE_GetCSpace(*gxs->color_space, array); }

int pssetcolor() {
  // The work is done on a copy and stored near the end, so a bad operand leaves the current colour
  // unchanged and the operands on the stack.
  CSpace space = *gxs->color_space;
  const bool has_pattern = space.family == CSPACE_TYPE_PATTERN;
  PSObject* pattern;
  // The dictionary lies on top and comes first, because its PaintType decides how many components
  // lie below it.
  if (has_pattern && (psopget1(kDictionary, &pattern, 0) || CSPACE_SetPatternDict(space, *pattern))) return 1;
  const int count = CSPACE_GetNComponents(space);
  // An uncoloured pattern over DeviceRGB takes 3 + 1 = 4 operands, a coloured one takes 1.
  const int operands = count + (has_pattern ? 1 : 0);
  if (psc->opstack.count < operands) return fail(PSERR_STACKUNDERFLOW);
  if (CSPACE_SetColor(space, psc->opstack.entries().last(operands).first(count))) return 1;
  gxs->color_space.edit() = std::move(space);
  return psopdec(operands);
}

int pssethsbcolor() {
  Color hsb{};
  if (fetch_numbers(std::span(hsb).first(3))) return 1;
  const Color rgb = pshsb2rgb(hsb);
  // RGB replaces HSB in place, with red deepest and blue on top, as pssetcolor expects for the
  // space set next. That call also clamps the results and pops them.
  for (int i = 0; i < 3; ++i) psc->opstack.top(2 - i) = ps_real(rgb[i]);
  gxs->color_space = make_device_space(CSPACE_TYPE_DEVICERGB);
  return pssetcolor();
}

int pscurcolor() {
  const CSpace& space = *gxs->color_space;
  for (int i = 0; i < CSPACE_GetNComponents(space); ++i) {
    if (pspush(CSPACE_GetColor(space, i))) return 1;
  }
  if (space.family != CSPACE_TYPE_PATTERN) return 0;
  // Before a pattern has been set, a new dictionary takes its place, so the number of results
  // still fits the family.
  return pspush(space.pattern.type == PSTYPE_DICT ? space.pattern : psdcreat(0));
}

int pscurgray(Color* gray) { return convert_current(CSPACE_GetGray, gray); }

int pscurrgbcolor(Color* rgb) { return convert_current(CSPACE_GetRGB, rgb); }

int pscurcmykcolor(Color* cmyk) { return convert_current(CSPACE_GetCMYK, cmyk); }

int pscurhsbcolor(Color* hsb) {
  if (pscurrgbcolor(hsb)) return 1;
  *hsb = psrgb2hsb(*hsb);
  return 0;
}

Color pshsb2rgb(const Color& hsb) {
  const float turn = clamp_to_unit(hsb[0]) * kHueSectors, saturation = hsb[1], high = hsb[2];
  // Hue 1 gives turn 6, which has no sector. It is put at the end of sector 5, where falling
  // equals low, and so yields the same red as hue 0.
  const int sector = std::min(static_cast<int>(turn), kHueSectors - 1);
  const float within = turn - static_cast<float>(sector);
  const float low = high * (1 - saturation);
  const float falling = high * (1 - within * saturation);
  const float rising = high * (1 - (1 - within) * saturation);
  const Color by_sector[kHueSectors] = {{high, rising, low},  {falling, high, low}, {low, high, rising},
                                        {low, falling, high}, {rising, low, high},  {high, low, falling}};
  return by_sector[sector];
}

// RGB 0.5, 1, 0 has green highest and spread 1, so turn is (0 - 0.5) / 1 + 2 = 1.5 and the result
// is hue 0.25, saturation 1, brightness 1.
Color psrgb2hsb(const Color& rgb) {
  const float red = rgb[0], green = rgb[1], blue = rgb[2];
  if (std::abs(red - green) < kGrayTolerance && std::abs(green - blue) < kGrayTolerance) return {0, 0, red};
  const auto [low, high] = std::minmax({red, green, blue});
  const float spread = high - low;
  const float turn = high == red     ? (green - blue) / spread
                     : high == green ? (blue - red) / spread + 2
                                     : (red - green) / spread + 4;
  // Turn is negative when red is highest and blue exceeds green: 1, 0, 0.5 gives -0.5, which wraps
  // to 5.5 and a hue of about 0.917.
  return {(turn < 0 ? turn + kHueSectors : turn) / kHueSectors, spread / high, high};
}
