#include "interp/stacks.h"

int pspush(std::initializer_list<PSObject> objects) {
  if (!psc->opstack.has_room(static_cast<int>(objects.size()))) return fail(PSERR_STACKOVERFLOW);
  psc->opstack.append(objects);
  return 0;
}

int find_mark(PSMarkKind kind) {
  for (int depth = 0; depth < psc->opstack.count; ++depth) {
    const PSObject& entry = psc->opstack.top(depth);
    if (entry.is_mark(kind) && !entry.is_executable()) return depth;
  }
  return -1;
}
