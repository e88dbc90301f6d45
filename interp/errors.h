// PostScript errors and fatal codes. A function of the interpreter answers 0, or 1 after storing an error code in the
// context; `return fail(PSERR_RANGECHECK)` does both.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "interp/object.h"
#include "runtime/export.h"

enum PsError : int {
  // No error, but it travels like one: `stop`, `exit` or `quit` has left a nested run, or the whole run is ending. The
  // C++ callers in between must fail without replacing or clearing it.
  PSERR_UNWINDING = -1,
  PSERR_NONE = 0,
  PSERR_CONFIGURATIONERROR,
  PSERR_DICTFULL,
  PSERR_DICTSTACKOVERFLOW,
  PSERR_DICTSTACKUNDERFLOW,
  PSERR_EXECSTACKOVERFLOW,
  PSERR_INTERRUPT,
  PSERR_INVALIDACCESS,
  PSERR_INVALIDCONTEXT,
  PSERR_INVALIDEXIT,
  PSERR_INVALIDFILEACCESS,
  PSERR_INVALIDFONT,
  PSERR_INVALIDID,
  PSERR_INVALIDRESTORE,
  PSERR_IOERROR,
  PSERR_LIMITCHECK,
  PSERR_NOCURRENTPOINT,
  PSERR_RANGECHECK,
  PSERR_STACKOVERFLOW,
  PSERR_STACKUNDERFLOW,
  PSERR_SYNTAXERROR,
  PSERR_TIMEOUT,
  PSERR_TYPECHECK,
  PSERR_UNDEFINED,
  PSERR_UNDEFINEDFILENAME,
  PSERR_UNDEFINEDRESOURCE,
  PSERR_UNDEFINEDRESULT,
  PSERR_UNMATCHEDMARK,
  PSERR_UNREGISTERED,
  PSERR_VMERROR,
  PSERR_SYSMEM,
};

// The names in errordict; code n has entry n - 1.
VEK_EXPORT const char* const err_nams[PSERR_SYSMEM];

enum PsFatal : int {
  PSFATAL_EXIT,
  PSFATAL_STOP,
  PSFATAL_NOARGS,
  PSFATAL_MEMORY,
  PSFATAL_SYSMEM,
  PSFATAL_NAMES,
  PSFATAL_FILES,
  PSFATAL_SYSDICT,
  PSFATAL_ARGS,
  PSFATAL_STARTUP,
  PSFATAL_ERRORDICT,
  PSFATAL_GRAPHICS,
  PSFATAL_FAKEFONT,
  PSFATAL_VMERROR,
};

// Stores the error code in the context, without a note.
[[gnu::cold]] void store_error(PsError code);

// Adds a note, joined from its parts, to the error just stored, which tells the user more of its cause; a longer one is
// cut.
[[gnu::cold]] void note_error(std::initializer_list<std::string_view> parts);

// The same, answering 1. It is inline so that the compiler sees that a failed fetch never falls through.
[[gnu::always_inline]] inline int fail(PsError code) {
  store_error(code);
  return 1;
}

// The message of a fatal code, without a line end.
std::string fatal_message(int code);

// Records a fatal code in the context and writes its message. Ending the run is up to the caller.
void pserror(PsFatal code);

// Writes to the error stream, if there is one.
void pser_print(std::string_view text);

// Keeps an error's name, offending command and note in the context, for the embedder's report. An overflow of a stack
// names the stack and its size in place of a command, since it strikes in whatever procedure fills the stack last; a
// refused file adds how files are granted when no usable folder is.
void record_error(std::string_view name, const PSObject& command, std::string_view note);
