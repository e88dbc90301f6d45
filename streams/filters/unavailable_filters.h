// The LZW and Flate filters have no stream class. Their constructors answer null, which `filter` reports.
#pragma once

#include "streams/stream.h"

inline Ref<FFs> FFSLZW_New(FFs* /*below*/, uint32_t /*mode*/) { return nullptr; }
inline Ref<FFs> FFSFLATE_New(FFs* /*below*/, uint32_t /*mode*/) { return nullptr; }
