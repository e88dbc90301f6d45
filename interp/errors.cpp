/*
 * Keeps the error state of a run in the current context and puts it into words for the user. An
 * ordinary error begins as a code with an empty note, which note_error may then fill. Once the
 * error is to be reported, record_error fills the outcome fields with its name, command and note.
 * Fatal codes take another path: pserror marks the run as fatal and writes a message to the error
 * stream.
 */
#include "interp/errors.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <string>

#include "base/trap.h"
#include "interp/context.h"
#include "interp/file_support.h"
#include "interp/operator_list.h"
#include "runtime/text.h"

// The order must follow PsError: PSERR_DICTFULL is 2 and finds "dictfull" at index 1. PSERR_NONE
// and PSERR_UNWINDING have no entry, so they must be ruled out before indexing.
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

// Indexed by PsFatal itself, which starts at 0, so there is no shift by one as in err_nams.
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

// A note built without allocating, since an error may be recorded when memory has run out.
class NoteText {
 public:
  void add(std::string_view text) {
    // size_ stays at most one less than the array, so the subtraction cannot wrap and the last
    // byte remains NUL. With 120 of 128 bytes used, 7 more fit and the rest is dropped.
    const size_t count = std::min(text.size(), text_.size() - 1 - size_);
    std::copy_n(text.begin(), count, text_.begin() + size_);
    size_ += count;
  }
  void add(int32_t number) {
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room.
    std::array<char, 16> digits;
    const auto end = std::to_chars(digits.begin(), digits.end(), number).ptr;
    add(std::string_view(digits.data(), static_cast<size_t>(end - digits.begin())));
  }
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  std::array<char, kErrorNoteSize> text_{};
  size_t size_ = 0;
};

bool describe_overflow(std::string_view name, NoteText& note) {
  // Built on each call, since the sizes belong to the current context. They are the configured
  // sizes, not the limits in PsStack, which may be raised during a callback.
  const struct {
    std::string_view error;
    std::string_view stack;
    int32_t size;
    std::string_view entries;
  } stacks[] = {
      {"stackoverflow", "the operand stack", psc->opstack_size, " objects"},
      {"execstackoverflow", "the execution stack", psc->exstack_size, " entries"},
      {"dictstackoverflow", "the dictionary stack", psc->dictstack_size, " dictionaries"},
  };
  for (const auto& each : stacks) {
    if (name != each.error) continue;
    note.add(each.stack);
    note.add(" holds at most ");
    note.add(each.size);
    note.add(each.entries);
    return true;
  }
  return false;
}

// For a file that an operator refused to open, run, delete or rename while no usable folder is granted: where files
// are granted.
std::string_view file_grant_note(std::string_view name, std::string_view command) {
  constexpr std::string_view kFileCommands[] = {"file", "run", "deletefile", "renamefile"};
  // An empty result means that there is nothing to add.
  if (name != "invalidfileaccess" && name != "undefinedfilename") return {};
  if (std::ranges::find(kFileCommands, command) == std::end(kFileCommands)) return {};
  switch (granted_folder()) {
    case GrantedFolder::kNone: return "files are granted with VEK_FILE_DIR, and no folder is granted";
    case GrantedFolder::kMissing: return "files are granted with VEK_FILE_DIR, and its folder does not exist";
    case GrantedFolder::kPresent: return {};
  }
  return {};
}

}  // namespace

void store_error(PsError code) {
  psc->error_code = code;
  // A note left from an earlier error would otherwise be shown with this one. Hence note_error has
  // to come after the code is stored, not before.
  psc->pending_note[0] = '\0';
}

void note_error(std::initializer_list<std::string_view> parts) {
  // Starts empty, so a second call replaces the first note instead of extending it.
  NoteText note;
  for (const std::string_view part : parts) note.add(part);
  store_cut(psc->pending_note, note.view());
}

std::string fatal_message(int code) {
  // The size is taken as signed to match the code. Code 13 is the last one known; 14 gives "Fatal
  // error: UNKNOWN(14)".
  const bool known = code >= 0 && code < std::ssize(kFatalMessages);
  return known ? kFatalMessages[code] : "Fatal error: UNKNOWN(" + std::to_string(code) + ")";
}

void pserror(PsFatal code) {
  // The first fatal code wins, so this test must precede setting the flag. The code alone could
  // not tell, as PSFATAL_EXIT is 0.
  if (!psc->fatal) psc->fatal_code = code;
  psc->fatal = true;
  // There may be no memory left for the message, and the run has to end all the same.
  trap_guard(0, [code] {
    // Joining the strings may allocate, so it is done inside the guard.
    pser_print(fatal_message(code) + "\n");
    return 0;
  });
}

void pser_print(std::string_view text) {
  if (!psc || !psc->std_err) return;
  psc->std_err->ffsWrite(as_bytes(text).data(), static_cast<int>(text.size()));
  psc->std_err->ffsFlush();
}

void record_error(std::string_view name, const PSObject& command, std::string_view note) {
  // Stored on both paths below, because the loop's give_up takes a name that is not empty as the
  // sign that an error has already been recorded.
  store_cut(psc->error_name, name);
  const bool is_operator = command.type == PSTYPE_OPERATOR;
  // A command that is neither an operator nor text leaves the cause empty.
  const std::string_view cause = is_operator ? psopnam(command.integer()) : command.is_text() ? command.text() : "";
  NoteText stack_note;
  // For an overflow, the text about the stack also displaces any note that the caller passed.
  if (describe_overflow(name, stack_note)) {
    psc->error_command[0] = '\0';
    store_cut(psc->error_note, stack_note.view());
    return;
  }
  store_cut(psc->error_command, cause);
  // The caller's note comes first; the hint about granting files only fills its absence.
  store_cut(psc->error_note, note.empty() ? file_grant_note(name, cause) : note);
}
