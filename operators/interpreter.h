// The interpreter as its embedder sees it. Zero-fill a PsContext, choose its settings and call veksys, or the three
// steps one by one; then read its PsOutcome. Each call makes its context current while it lasts, and none traps.
#pragma once

#include "interp/context.h"
#include "runtime/export.h"

// Starts, runs and shuts down. argv[0] is the start-up file, and the document finds all arguments in `@args`. Answers
// 0, 1 when start-up failed, or 2 when shut-down did.
VEK_EXPORT int veksys(PsContext* context, int argc, const char* const* argv);

// Starts the interpreter, with the start-up file ready to run. Answers 0, or 1 after freeing what it had built.
VEK_EXPORT int vekint(PsContext* context, int argc, const char* const* argv);

// Runs for one time slice. Answers 0 when there is more to do and -1 when the run is over.
VEK_EXPORT int vekmon(PsContext* context);

// Closes the device and frees everything of the run.
VEK_EXPORT int vekfin(PsContext* context);

// Make a context current, waiting while another one is, and give it up.
VEK_EXPORT void veklock(PsContext* context);
VEK_EXPORT void vekunlock(PsContext* context);

// Hands the context's search path, or else VEK_PATH, to the streams; without either, the streams keep their prefix.
void veksetpath(const PsContext* context);

// Hands the current context's progress settings to the streams.
void veksetprogress();

// Sets the input's name, if one is given, and the procedure that hears how much of it is read. A name that does not fit
// is refused with 1.
VEK_EXPORT int vekprogress(PsContext* context, const char* name, ProgressProc progress);

// Indexes the pages of an input and answers how many there are: 0 when it does not open, 1 when it has no index.
VEK_EXPORT int vekpages(PsContext* context, const char* name);

// Releases that index.
VEK_EXPORT void vekfinpages(PsContext* context);

// Chooses the page, from 0, that `run` takes of an indexed input. Its end needs no action.
VEK_EXPORT void vekpgbegin(PsContext* context, int page);
VEK_EXPORT void vekpgend(PsContext* context);

// OBJ_Init and OBJ_End for callers outside the library.
VEK_EXPORT void vekbegin();
VEK_EXPORT void vekend();

// The device of a context that names none: it accepts every call and draws nothing.
VEK_EXPORT int psdvdump(int code, void* argument);

// Entries for printing a cap, a join and a colour of that device's calls. It is silent, and so are they.
VEK_EXPORT int pr_cap(int cap);
VEK_EXPORT int pr_join(int join, float miter_limit, int width);
VEK_EXPORT int pr_color(int model, int intensities, const uint16_t* color);
