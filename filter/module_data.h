// What a host can read about the filter library without calling it.
#pragma once

#include <cstdint>

#include "runtime/export.h"

// The instance that the host gave to CreateSetup.
VEK_EXPORT void* hInst;

// The module whose string table is meant; always null.
VEK_EXPORT void* hDLLModule;

// The filter's identifier. CreateSetup puts it in upper case; it then names the filter's section of a profile.
VEK_EXPORT char* szUL_Filter;

// The filter reads none of the rest: its interface version, its kind of file, the string id of its title, and three
// words for filters that have dialogues.
VEK_EXPORT uint16_t UL_FilterVersion;
VEK_EXPORT uint32_t FileType;
VEK_EXPORT uint32_t nTitle;
VEK_EXPORT void* lpCommon;
VEK_EXPORT void* hAppAnchorBlock;
VEK_EXPORT void* lpDlgInterp;
