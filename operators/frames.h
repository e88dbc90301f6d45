// The execution-stack frames of operators that come back: their state, and above it their continuation.
#pragma once

#include <initializer_list>

#include "interp/execute.h"

// Pushes entries on the execution stack, all or none.
inline int push_frame(std::initializer_list<PSObject> entries) {
  if (!psc->exstack.has_room(static_cast<int>(entries.size()))) return fail(PSERR_EXECSTACKOVERFLOW);
  psc->exstack.append(entries);
  return 0;
}

// How many entries of the execution stack lie below this one.
inline int height_of(const PSObject* entry) { return static_cast<int>(entry - psc->exstack.base); }

// Ends the run because there is nothing left to go back to.
inline int end_run(PsFatal code) {
  pserror(code);
  cut_execution_stack(0);
  return 0;
}
