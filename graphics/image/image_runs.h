// A device row as runs of equal pixels, for drawing an image that the device cannot take.
#pragma once

#include "graphics/device.h"

struct ImageRun {
  int32_t start = 0;
  int32_t end = 0;   // one past the last pixel
  DevColor color{};  // as lines and polygons carry it; not set for a mask
};

// Moves on to the run behind `run`, and answers whether there is one. The clear bits of a mask make no runs.
bool ps_imgrun(ImageMode mode, Bytes row, int32_t width, ImageRun* run);
