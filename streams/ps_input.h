// Finds the PostScript in a file: all of it, the section of a DOS EPS file, the data of a PFB font, or one page's job.
#pragma once

#include <string_view>

#include "runtime/export.h"
#include "streams/stream.h"

struct PsPag;

// Opens a name as FFSBASE_New does and answers its PostScript, or null when it does not open or is a malformed PFB.
// A page above 0 selects that page (at most the last) by `index`, or by an index of the file itself when that is null.
Ref<FFs> FFSPS_New(std::string_view name, int page, PsPag* index);

// The same for a file that has just been opened for reading; null gives null.
Ref<FFs> postscript_of(Ref<FFs> file, int page, PsPag* index);

// Answers 1 when the file's PostScript begins with "%!", blanks and control-D aside.
VEK_EXPORT int FFSPS_IsValid(const char* name);
