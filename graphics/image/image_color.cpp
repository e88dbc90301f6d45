/*
 * Converts the samples of one pixel between colour models. Pairs of device spaces go through
 * integer arithmetic, while the other spaces either keep their samples, where these already suit
 * the model, or have their colour set and read back in the model wanted. Levels are held in a
 * colour of fixed size, and components that a model lacks are left at zero.
 */
#include "graphics/image/image_color.h"

#include "runtime/numeric.h"

namespace {

// A hair above kFullLevel, so that a level that became an intensity comes back as itself.
constexpr float kLevelScale = 255.001f;

int convert_through_space(CSpace& space, DevColorModel model, DevColor& samples) {
  const bool is_index = CSPACE_GetCSpaceType(space) == CSPACE_TYPE_INDEXED;
  std::array<PSObject, kMaxComponents> operands;
  std::ranges::transform(samples, operands.begin(), [&](uint16_t sample) {
    // An index goes in as an integer; a level of 51 becomes the intensity 0.2.
    return is_index ? ps_int(sample) : ps_real(static_cast<double>(sample) / kFullLevel);
  });
  const auto get = model == DEVMODEL_CMYK ? CSPACE_GetCMYK : model == DEVMODEL_GRAY ? CSPACE_GetGray : CSPACE_GetRGB;
  Color color{};
  if (CSPACE_SetColor(space, std::span(operands).first(CSPACE_GetNComponents(space))) || get(space, &color)) return 1;
  samples = {};
  std::transform(color.begin(), color.begin() + components_of(model), samples.begin(), level_of);
  return 0;
}

uint16_t opposite(uint16_t level) { return kFullLevel - level; }

}  // namespace

// The scale makes up for float error before the fraction is cut: 100 / 255 times 255.001 is just
// over 100 and gives 100.
uint16_t level_of(float intensity) { return saturate<uint8_t>(intensity * kLevelScale); }

DevColor change_model(DevColor color, DevColorModel from, DevColorModel to) {
  if (from == to) return color;
  if (from == DEVMODEL_GRAY) {
    // Gray 200 becomes 55 of black ink alone, or 200 in all three of RGB.
    return to == DEVMODEL_CMYK ? DevColor{0, 0, 0, opposite(color[0])} : DevColor{color[0], color[0], color[0]};
  }
  // From here on the colour is RGB, whichever model it came in.
  if (from == DEVMODEL_CMYK) ps_imgcmyk(color);
  if (to == DEVMODEL_CMYK) return {opposite(color[0]), opposite(color[1]), opposite(color[2])};
  // The weights add up to 100, so white stays at 255.
  if (to == DEVMODEL_GRAY) return {static_cast<uint16_t>((30 * color[0] + 59 * color[1] + 11 * color[2]) / 100)};
  return color;
}

bool needs_no_conversion(const CSpace& space, DevColorModel model) {
  switch (CSPACE_GetCSpaceType(space)) {
    case CSPACE_TYPE_CIEBASEDABC:
    case CSPACE_TYPE_DEVICERGB: return model == DEVMODEL_RGB;
    case CSPACE_TYPE_CIEBASEDA:
    case CSPACE_TYPE_DEVICEGRAY: return model == DEVMODEL_GRAY;
    case CSPACE_TYPE_DEVICECMYK: return model == DEVMODEL_CMYK;
    default: return false;
  }
}

int ps_imgcolor(CSpace& space, DevColorModel model, DevColor& samples) {
  switch (CSPACE_GetCSpaceType(space)) {
    case CSPACE_TYPE_DEVICERGB: samples = change_model(samples, DEVMODEL_RGB, model); return 0;
    case CSPACE_TYPE_DEVICECMYK: samples = change_model(samples, DEVMODEL_CMYK, model); return 0;
    case CSPACE_TYPE_DEVICEGRAY: samples = change_model(samples, DEVMODEL_GRAY, model); return 0;
    default: return !needs_no_conversion(space, model) && convert_through_space(space, model, samples);
  }
}
