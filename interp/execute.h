// The execution loop, and the ways in which operators and graphics code use it.
//
// A running procedure is two entries of the execution stack: the index of its next element and, above it, the array
// marked PSATTR_RUNNING. A looping operator keeps its state below a continuation, its own operator object marked in the
// same way. The loop pops the continuation and calls the operator's second body, which either pops the state or raises
// the count by one, bringing the continuation back, and pushes the procedure again.
#pragma once

#include "base/trap.h"
#include "interp/stacks.h"

enum PsExecMode {
  // The top-level run. Answers -1 when it is over and 0 when the time slice is used up.
  PSEXEC_RUN,
  // Runs the top entry down to the sentinel below it; use psrunproc. Answers -1 when done and 1 on failure.
  PSEXEC_NESTED,
  // Scans one token, or one whole procedure, from the executable file on top, which it pops in every case. Answers 0
  // with the object on the operand stack, -1 at the end of the file and 1 on failure.
  PSEXEC_TOKEN,
};

// The execution loop. It lets no trap out.
int psexec(PsExecMode mode);

// Executes an object to its end and leaves its results on the operand stack. The document's code may have changed
// anything meanwhile: the stacks, the graphics state and its depth, the save level, open files. After a failure the
// execution stack is as before the call, or lower.
int psrunproc(const PSObject& procedure);

// Calls an operator's body, or with PSATTR_RUNNING its continuation. A number without one starts the prolog's
// procedure of that name, if there is one.
int psexop(int number, int flags = 0);

// The continuation of an operator.
constexpr PSObject continuation(PsOperator number) {
  return simple_object(PSTYPE_OPERATOR, number, PSATTR_EXEC | PSATTR_RUNNING);
}

// The length of an `eexec` continuation says what became of its dictionary scope. systemdict, which it pushed, is the
// interpreter's, and the scope that got the dictionary lent for it (interp/room.h) says so.
constexpr uint16_t kEexecScopeOpen = 0;
constexpr uint16_t kEexecScopeEnded = 1;
constexpr uint16_t kEexecScopeWithRoom = 2;

// Starts a procedure beyond the limit: one of the prolog's, whoever calls it, and any of the interpreter's own code.
[[gnu::noinline]] int start_beyond_limit(const PSObject& procedure);

// Starts a procedure, which is the same as pushing it on the execution stack but saves a turn of the loop.
inline int start_procedure(const PSObject& procedure) {
  PsStack& stack = psc->exstack;
  if (!stack.within_limit(2)) [[unlikely]]
    return start_beyond_limit(procedure);
  PSObject* const frame = stack.base + stack.count;
  frame[1] = procedure.with_attributes(PSATTR_RUNNING);
  frame[0] = ps_int(0);
  stack.count += 2;
  return 0;
}

// The topmost entry of the execution stack that passes a test, or null.
template <class Test>
PSObject* find_executing(Test test) {
  for (int depth = 0; depth < psc->exstack.count; ++depth) {
    if (test(psc->exstack.top(depth))) return &psc->exstack.top(depth);
  }
  return nullptr;
}

// Pops the execution stack down to `count` entries and releases what they owned: the path of a `pathforall`, the stream
// of an executable string, the dictionary scope of an `eexec`. Nested runs that lose their sentinel end by themselves.
void cut_execution_stack(int count);

// The loop's trap handler: stores the PostScript error that a trap stands for.
int psexec_trapmap(ErrInfo* info);

// Ends the dictionary scope of the innermost `eexec`, once, because of an error.
void psexec_endeexec();

enum class PsClock { kUserTime, kRealTime };

// Brings `user_time` or `real_time` up to date.
void psclock(PsClock which);

// The time source. It stands still, so that a document always draws the same picture.
inline PsTime pstime() { return {}; }

// Words and hooks for a debugger to set and to break on. With psdb_nbrks set every executed name calls psdbbrk, and
// with psdb_ndefs every `def` of a name does.
VEK_EXPORT int psdb_flag;
VEK_EXPORT int psdb_nbrks;
VEK_EXPORT int psdb_ndefs;
int psdebug();                                                                    // nonzero ends the run after an error
inline void psdbaopn(const PSObject& /*name*/, const PSObject& /*procedure*/) {}  // a named procedure starts
inline void psdbacls(const PSObject& /*procedure*/) {}                            // a procedure ends
void psdbbrk(const PSObject& name, bool defining);
