// The interpreter's own room above the document's limits, and the one rule of who may use it.
//
// A document may fill each of its stacks up to the stack's limit, open saves up to kMaxSaveLevel and graphics states up
// to kGStateStackSize; a push beyond fails with the error of that stack. The interpreter works for the document at
// those limits too, so above each limit lies a room of its own: kOwnOperands, kOwnExecutionEntries and
// kOwnDictionaries entries, kOwnSaveLevels saves and kOwnGStates graphics states. Every push that would pass a limit
// asks may_go_beyond whether it may, and it may when the room has space and the code that runs now is the
// interpreter's own: C++ code that holds an OwnRoom, or else the innermost procedure on the execution stack is one of
// the prolog's. Those are the procedures that were made while the prolog was being built, and the closures that the
// prolog's code makes read-only before it makes them executable; they carry PSATTR_PROLOG and are read-only, so what
// they run is the interpreter's code. A procedure of the document's, an executable file, the sentinel of a nested run,
// or an operator or name that the prolog's code executes with `exec` or `stopped` makes the code the document's again.
//
// The document's code never goes beyond its limits, which grow in three ways only. At an error the operand and
// execution stacks gain kStackReserve entries and the dictionary stack kDictionaryStackReserve, so that the document
// has room to go on after it has caught the error, however full the stack was; a `stopped` that begins later gives the
// reserve of each stack back if the stack is within its limit again, so that the next error finds it there. A procedure
// of the document's that the C++ code calls back gets, for as long as it runs, what the interpreter has pushed above
// the document's height since it took over (CalledBack), so that it has the room that the document had when it called.
// And the text that `eexec` decrypts is lent one dictionary for the systemdict that `eexec` begins, however deeply
// `eexec` nests, until that scope ends. Besides, a procedure that is being read may collect kProcedureReserve operands
// beyond the limit, whoever reads it, since a procedure may be as long as any array.
//
// What the interpreter pushes beyond a limit it pops when its work is done. What it leaves for the document, the
// offending object of an error and the answer of a `stopped` that caught it, stays until the document pops it, and no
// push of the document's gets past the limit meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/scope_exit.h"
#include "interp/object.h"

struct PsStack;

// A document's save levels run from 1 to kMaxSaveLevel, so it can have one save fewer open at once.
constexpr int kMaxSaveLevel = 16;
constexpr int kOwnSaveLevels = 2;
constexpr int kSaveLevelSlots = kMaxSaveLevel + kOwnSaveLevels;

// The entries above each stack's limit that the first error adds to the document's room.
constexpr int kStackReserve = 10;
constexpr int kDictionaryStackReserve = 2;

// The entries above the operand stack's limit in which the body of a long procedure is collected.
constexpr int kProcedureReserve = kMaxLength;

// The entries above each stack's limit and reserve that only the interpreter's own code uses.
constexpr int kOwnOperands = 100;
constexpr int kOwnExecutionEntries = 100;
constexpr int kOwnDictionaries = 8;

// A number for each stack: the operand, the execution and the dictionary stack, in that order.
constexpr size_t kStackCount = 3;
using PerStack = std::array<int32_t, kStackCount>;

// Whether the code that runs now may take `wanted` more entries, saves or graphics states beyond the document's limit,
// where `left` of the interpreter's own room are free. A procedure of the prolog's that is starting is the
// interpreter's code whoever starts it, which `prolog_starts` says.
bool may_go_beyond(int32_t wanted, int32_t left, bool prolog_starts = false);

// Whether the code that runs now is the interpreter's own (see above).
bool running_own_code();

// How far a stack's limit may be raised for the document's code: up to the end of the interpreter's own room, less the
// reserve that an error may give later. It may be negative.
int32_t room_to_lend(const PsStack& stack);

// At an error, each stack's limit is raised by its reserve, unless it already is. A `stopped` that begins takes the
// reserve back from each stack that is within its limit again.
void give_reserves();
void take_back_reserves();

// The dictionary that `eexec` lends, when no enclosing `eexec` has it already and there is room. Answers whether it was
// lent; the scope that got it gives it back.
bool lend_dictionary();
void give_back_dictionary();

// While it lives, the interpreter's C++ code works for the document, and what it pushes or saves may go into the room
// above the limits. The outermost one notes how high the document had filled each stack. psrunproc lifts it for the
// procedure that it runs.
class OwnRoom {
 public:
  OwnRoom();

 private:
  ScopedValue<PerStack> heights_;  // made before own_, which changes what they are
  ScopedValue<int32_t> own_;
};

// While it lives, a procedure that the interpreter's C++ code has called back runs as the document's code. Each stack's
// limit is raised by what the interpreter has pushed above the height that the document had filled, so the procedure
// has the room that the document had when it called.
class CalledBack {
 public:
  CalledBack();
  ~CalledBack();

 private:
  PerStack raised_;  // made before own_, since the caller's code decides them
  ScopedValue<int32_t> own_;
};
