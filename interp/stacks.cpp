#include "interp/stacks.h"

#include <algorithm>

int pspush(std::initializer_list<PSObject> objects) {
  PsStack& stack = psc->opstack;
  const int count = static_cast<int>(objects.size());
  if (!stack.has_room(count)) return fail(PSERR_STACKOVERFLOW);
  std::copy(objects.begin(), objects.end(), stack.base + stack.count);
  stack.count += count;
  return 0;
}

int find_mark(PSMarkKind kind) {
  for (int depth = 0; depth < psc->opstack.count; ++depth) {
    if (psc->opstack.top(depth).is_mark(kind)) return depth;
  }
  return -1;
}
