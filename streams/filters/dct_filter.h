// DCTDecode and DCTEncode. What libjpeg cannot decode or encode traps with ERR_BADDATA.
#pragma once

#include "streams/stream.h"

// Decodes from `below` with FFS_READ, ignoring the three sizes; else encodes an image of that size into it. Answers
// null when the host has switched these filters off or the codec cannot be made.
Ref<FFs> FFSJPEG_New(FFs* below, int columns, int rows, int colors, uint32_t mode);
