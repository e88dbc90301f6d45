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

constexpr const char* kFatalReasons[] = {
    "exit",
    "stop",
    "need at least one argument to execute",
    "initializing memory",
    "out of system memory",
    "initializing name index",
    "initializing file system",
    "initializing system dictionary",
    "creating system arguments (@args)",
    "setting up startup file",
    "handling PostScript error",
    "initializing graphics",
    "creating fake font",
    "ran out of Virtual Memory",
};

}  // namespace

void store_error(PsError code) { psc->error_code = code; }

std::string fatal_message(int code) {
  const bool known = code >= 0 && code < std::ssize(kFatalReasons);
  return "Fatal error: " + (known ? kFatalReasons[code] : "UNKNOWN(" + std::to_string(code) + ")");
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
