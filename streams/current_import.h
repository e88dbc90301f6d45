// The records of the import that is running, and the names by which its input is known. The import driver publishes
// them; they live here because opening the input is the lowest thing that needs them.
#pragma once

#include <vek/contract.h>

#include <string>
#include <string_view>

#include "runtime/export.h"
#include "streams/stream.h"

struct FilterOptions;
struct SetupBlock;

// The setup record of the current import and the options inside it; null outside an import.
VEK_EXPORT SetupBlock* G_Interp;
VEK_EXPORT FilterOptions* G_Opts;

// The bytes of an input that came as a memory handle, while that handle is locked.
VEK_EXPORT void* lpMetafile;

// The path of the filter's own library file, which carries the built-in files. Whoever loads the library writes it.
VEK_EXPORT char import_szDLLName[VEK_PATH_SIZE];

// The input's file name as the host gave it. It is empty for an input in memory, and outside an import.
std::string_view import_input_name();

// The name under which FFSBASE_New finds an input of this name: "./startup.ps" for one that is called like a built-in
// file, otherwise the name itself.
std::string openable_input_name(std::string_view name);

// Whether FFSBASE_New takes this name for the input of the current import. Case does not matter.
bool is_import_input(std::string_view name);

// Whether the host has given the input as a memory handle and no name.
bool is_input_in_memory();

// Locks the host's memory handle into lpMetafile, unless that has been done, and answers the input's bytes.
Bytes lock_input_memory();

// Unlocks the handle and clears lpMetafile, if it is set. No stream may be reading the input any more.
void unlock_input_memory();
