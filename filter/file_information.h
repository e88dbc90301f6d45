// What a host can learn about an input before importing it. A PostScript file states none of the facts that the
// record has room for, so the record comes back empty.
#pragma once

#include <vek/filter.h>

#include "runtime/export.h"
#include "runtime/file.h"

// The entry GetFileInfo: opens the input as an import would, and clears the record behind its size word. Answers 0.
int32_t GetFileInfo(const char* name, FileInfoRecord* record, intptr_t source, UloIOProc io_proc);

// Reads the facts from the open file, which is null when it did not open. There are none; answers 0.
int32_t iGetFileInfo(UloFile* file, FileInfoRecord* record, int32_t* scratch);

// Stores one fact: a double under the keys 1 and 2, an int32_t under 3 to 9. Answers 0, VEK_INFO_BAD_KEY when the
// record has no room for the key, or VEK_INFO_BAD_VALUE.
VEK_EXPORT int32_t InfoPut(FileInfoRecord* record, int32_t key, const void* value);
