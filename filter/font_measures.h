// What a font matrix does to a glyph, and re-encoding of strings.
#pragma once

#include <cstdint>

#include "graphics/matrix.h"
#include "runtime/export.h"

struct FontMeasures {
  float width;  // of the unit vectors along x and y, once transformed; never 0
  float height;
  float angle;  // of the baseline, in radians
};

// Measures a font matrix; its translation plays no part.
FontMeasures ps_ftinfo(const PSMatrix& matrix);

// Stores the angle from the baseline to the upright of a font matrix, a quarter turn when it is not slanted.
VEK_EXPORT int ps_ftskew(const float matrix[6], float* skew);

// For each of 256 glyph names in `from`, stores its code in `to`, a stand-in for the few that have one, or a blank.
VEK_EXPORT int ps_ftcodemap(const char* const from[256], const char* const to[256], int32_t map[256]);

// Replaces each byte of a text through such a map.
VEK_EXPORT int ps_ftmap(const int32_t map[256], uint8_t* text, int32_t length);
