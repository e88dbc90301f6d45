// One import from beginning to end: the writer is loaded and opened, the extent and the page count are taken from the
// input's comments or from a first run with the bounding-box device, and a run with the writer device draws.
#pragma once

#include <vek/setup.h>

#include "interp/context.h"

// Imports the input that the setup names. Answers 0 or a code of vek/status.h.
int32_t ul_vek(SetupBlock& setup);

// The part of an import that needs an open writer. Answers 0, VEK_ERROR_NO_INPUT or VEK_ERROR_RUN_FAILED.
int vekl(const char* input);

// Runs the input with the bounding-box device. Answers 1 on failure.
int vekl_bboxpass(const char* input);

// Stores the progress of a run as that of the import, in which two runs count for half each.
int vekl_progress(int percent);

// Runs the input once. Answers 1 on failure, which has been reported unless the host asked for it.
int psInterpret(const char* input, DeviceProc device, ProgressProc progress);
