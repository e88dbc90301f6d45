// Where the runtime's "not found" may hide a failure of the machine, this tells the two apart.
#pragma once

#include "base/trap.h"
#include "runtime/system_failure.h"

// Answers what a search of the runtime finds. When it finds nothing because the machine failed, that is ERR_NOMEMORY:
// to go on as if the thing did not exist would give a wrong picture, and no document can catch this trap.
template <class Search>
auto find_or_trap(Search&& search) {
  errno = 0;
  auto found = search();
  if (!found && system_failed()) ERR_Trap("Sys", ERR_NOMEMORY);
  return found;
}
