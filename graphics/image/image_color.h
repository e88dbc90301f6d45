// The colour of one pixel of an image, as levels from 0 to 255. Between the device spaces this is integer arithmetic
// that runs none of the document's procedures.
#pragma once

#include <algorithm>

#include "graphics/color/color_space.h"
#include "graphics/color/device_color.h"

// The level of an intensity from 0 to 1, rounded down.
uint16_t level_of(float intensity);

// Turns CMYK levels into RGB in place.
inline void ps_imgcmyk(DevColor& color) {
  for (int i = 0; i < 3; ++i) color[i] = kFullLevel - std::min(kFullLevel, color[i] + color[3]);
  color[3] = 0;
}

// The same colour in another model.
DevColor change_model(DevColor color, DevColorModel from, DevColorModel to);

// A gray level in a model.
inline DevColor gray_in(DevColorModel model, uint16_t level) { return change_model({level}, DEVMODEL_GRAY, model); }

// Whether the space's samples are levels of the model as they stand.
bool needs_no_conversion(const CSpace& space, DevColorModel model);

// Turns the decoded samples of a pixel into levels of a model, in place. It may set the space's colour and run its
// procedures.
int ps_imgcolor(CSpace& space, DevColorModel model, DevColor& samples);
