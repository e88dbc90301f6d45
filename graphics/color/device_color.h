// From the current colour to what the device takes: intensities through the transfer functions, or a pen.
// All but the pen functions may run the document's procedures.
#pragma once

#include "graphics/device.h"

constexpr int kFullLevel = 255;
constexpr int kGrayTransfer = 3;

// How many components a model has.
constexpr int components_of(DevColorModel model) { return model == DEVMODEL_CMYK ? 4 : model == DEVMODEL_GRAY ? 1 : 3; }

// The current colour as intensities of the device's colour model.
int psnatcolor(DevColor* color);

// The same in the device's colour model for images.
VEK_EXPORT int psinatcolor(DevColor* color);

// The current colour as lines, polygons and masks carry it: intensities, or a pen where the device needs one. An
// `is_plain`, where one is given, says whether the colour was worked out without any procedure of the document's, so
// that paint_color would answer the same again until the graphics state or the device changes.
int paint_color(DevColor* color, bool* is_plain = nullptr);

// Passes a value through the red, green, blue (0 to 2) or gray transfer function.
int pstransfer(int which, float* value);

// Builds the pens for a device that lets the interpreter choose them. Answers 1 when it has too few.
int psclrtable();

// The pen that comes nearest to a colour.
int psgetclrindex(const DevColor& color);

// How far apart two colours are, by their first three intensities.
int psmchval(const DevColor& a, const DevColor& b);
