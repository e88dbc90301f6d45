// The functions of the filter's entry table. vek/filter.h describes them as a host sees them.
#pragma once

#include <vek/filter.h>

#include "runtime/export.h"

// Tells a loader where the entry table is. A null record is left alone.
VEK_EXPORT void fltLoadPointers(UnxSharedLib* library);

// Does nothing; a program that links the filter can refer to it to keep the entry table.
VEK_EXPORT void dummy_function();

// Answers VEK_FILTER_VERSION.
uint32_t xULOGetFilterVersion();

// A new setup, filled from a profile or, when that is not found, with the defaults. Null for a mode without a driver,
// a name that is too long for the setup, or want of memory.
MemoryHandle xCreateSetup(void* instance, const char* profile, const char* mode, uint32_t flags);

// Frees a setup with its page selection. Answers 0, or VEK_BAD_SETUP for a null handle.
int32_t xDestroySetup(MemoryHandle handle);

// There is no dialogue to show; answers 0.
int32_t xEditSetup(void* instance, void* window, MemoryHandle handle);

// The size of FilterOptions.
int32_t GetOptionsSize();

// Enters the names and the host's records into the setup, and runs one import.
int32_t ImportFile(void* reserved, const char* first_name, const char* second_name, const char* input,
                   ImportParams* params);

// Enters the host's records for one import into the setup, and clears its working words.
void SetInterpretStructure(SetupBlock& setup, ImportParams& params);
