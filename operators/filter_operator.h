// The filters that the `filter` operator knows.
#pragma once

#include "runtime/export.h"

constexpr int kFilterKindCount = 17;

// Their names, padded with NULs. The index is the filter's kind.
VEK_EXPORT const char ps_filts[kFilterKindCount][16];
