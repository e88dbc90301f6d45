#include "interp/errors.h"

#include <iterator>
#include <string>

#include "base/trap.h"
#include "interp/context.h"
#include "interp/operator_list.h"
#include "runtime/text.h"

const char* const err_nams[PSERR_SYSMEM] = {
    "configurationerror", "dictfull",          "dictstackoverflow",
    "dictstackunderflow", "execstackoverflow", "interrupt",
    "invalidaccess",      "invalidcontext",    "invalidexit",
    "invalidfileaccess",  "invalidfont",       "invalidid",
    "invalidrestore",     "ioerror",           "limitcheck",
    "nocurrentpoint",     "rangecheck",        "stackoverflow",
    "stackunderflow",     "syntaxerror",       "timeout",
    "typecheck",          "undefined",         "undefinedfilename",
    "undefinedresource",  "undefinedresult",   "unmatchedmark",
    "unregistered",       "VMerror",           "sysmem",
};

namespace {

constexpr const char* kFatalMessages[] = {
    "Fatal error: exit",
    "Fatal error: stop",
    "Fatal error: need at least one argument to execute",
    "Fatal error: initializing memory",
    "Fatal error: out of system memory",
    "Fatal error: initializing name index",
    "Fatal error: initializing file system",
    "Fatal error: initializing system dictionary",
    "Fatal error: creating system arguments (@args)",
    "Fatal error: setting up startup file",
    "Fatal error: handling PostScript error",
    "Fatal error: initializing graphics",
    "Fatal error: creating fake font",
    "Fatal error: ran out of Virtual Memory",
};

}  // namespace

void store_error(PsError code) { psc->error_code = code; }

std::string fatal_message(int code) {
  const bool known = code >= 0 && code < std::ssize(kFatalMessages);
  return known ? kFatalMessages[code] : "Fatal error: UNKNOWN(" + std::to_string(code) + ")";
}

void pserror(PsFatal code) {
  if (!psc->fatal) psc->fatal_code = code;
  psc->fatal = true;
  // There may be no memory left for the message, and the run has to end all the same.
  trap_guard(0, [code] {
    pser_print(fatal_message(code) + "\n");
    return 0;
  });
}

void pser_print(std::string_view text) {
  if (!psc || !psc->std_err) return;
  psc->std_err->ffsWrite(as_bytes(text).data(), static_cast<int>(text.size()));
  psc->std_err->ffsFlush();
}

void record_error(std::string_view name, const PSObject& command) {
  store_cut(psc->error_name, name);
  const bool is_operator = command.type == PSTYPE_OPERATOR;
  store_cut(psc->error_command, is_operator ? psopnam(command.integer()) : command.is_text() ? command.text() : "");
}
