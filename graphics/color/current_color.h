// Setting and reading the colour of the current graphics state.
#pragma once

#include "graphics/color/color_space.h"

// Makes a space current, in its initial colour. After a failure the old space and colour stay.
int pssetcolorspace(const PSObject& description);

// The current space as a new array.
int pscurcolorspace(PSObject* array);

// `setcolor`: takes its operands from the stack.
int pssetcolor();

// Takes hue, saturation and brightness from the stack, and sets that colour in DeviceRGB.
int pssethsbcolor();

// `currentcolor`: pushes its results.
int pscurcolor();

// The current colour in each model. These may run the document's procedures.
int pscurgray(Color* gray);
int pscurrgbcolor(Color* rgb);
int pscurhsbcolor(Color* hsb);
int pscurcmykcolor(Color* cmyk);

// Convert between hue, saturation, brightness and red, green, blue.
Color pshsb2rgb(const Color& hsb);
Color psrgb2hsb(const Color& rgb);
