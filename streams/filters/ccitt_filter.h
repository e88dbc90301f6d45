// CCITTFaxDecode and CCITTFaxEncode. Bad or truncated code is no error: the data ends after the last complete row.
#pragma once

#include "streams/codecs/ccitt.h"
#include "streams/stream.h"

// Decodes from `below` with FFS_READ, else encodes into it. A width of 0 is replaced by the default, in `params` too.
// Answers null when the codec cannot be made.
Ref<FFs> FFSCCITT_New(FFs* below, CcittParams& params, uint32_t mode);
