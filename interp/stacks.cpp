/*
 * Holds the stack work that is kept out of line: pushing several operands at once, searching for a
 * mark, and the pushes past a stack's limit, which go ahead only when `may_go_beyond` agrees.
 */
#include "interp/stacks.h"

#include "interp/execute.h"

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

int push_beyond_limit(PsStack& stack, const PSObject& object, PsError error) {
  if (!may_go_beyond(1, stack.own_end - stack.count)) return fail(error);
  stack.base[stack.count++] = object;
  return 0;
}

int start_beyond_limit(const PSObject& procedure) {
  PsStack& stack = psc->exstack;
  // Room for both entries is asked for at once, so the integer never goes on without its
  // procedure.
  if (!may_go_beyond(2, stack.own_end - stack.count, procedure.is_prolog_code())) return fail(PSERR_EXECSTACKOVERFLOW);
  const PSObject frame[] = {ps_int(0), procedure.with_attributes(PSATTR_RUNNING)};
  stack.append(frame);
  return 0;
}
