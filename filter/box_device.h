// The device of the optional first pass. It writes nothing: it counts the pages and draws one box around the marks of
// them all.
#pragma once

#include <cstdint>

// Takes a code and a record of graphics/device.h, and answers 0 for success.
int psdvbbox(int code, void* argument);

// Widens the marked box to hold a point.
void psdvbbox_extend(int32_t x, int32_t y);
