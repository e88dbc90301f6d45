#include "interp/stacks.h"

#include "interp/execute.h"

#include <algorithm>
#include <utility>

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

bool running_own_code() {
  if (psc->own_code) return true;
  for (int depth = 0; depth < psc->exstack.count; ++depth) {
    const PSObject& entry = psc->exstack.top(depth);
    if (entry.type == PSTYPE_ARRAY && entry.is_running()) return entry.is_prolog_code();
    if ((entry.type == PSTYPE_FILE && entry.is_executable()) || (entry.type == PSTYPE_NULL && entry.is_running())) {
      return false;
    }
  }
  return false;
}

bool PsStack::has_own_room(int entries) const { return within_own_room(entries) && running_own_code(); }

int push_beyond_limit(PsStack& stack, const PSObject& object, PsError error) {
  if (!stack.has_own_room(1)) return fail(error);
  stack.base[stack.count++] = object;
  return 0;
}

int start_beyond_limit(const PSObject& procedure) {
  PsStack& stack = psc->exstack;
  if (!(procedure.is_prolog_code() ? stack.within_own_room(2) : stack.has_own_room(2))) {
    return fail(PSERR_EXECSTACKOVERFLOW);
  }
  const PSObject frame[] = {ps_int(0), procedure.with_attributes(PSATTR_RUNNING)};
  stack.append(frame);
  return 0;
}

namespace {

std::array<PsStack*, 3> all_stacks() { return {&psc->opstack, &psc->exstack, &psc->dictstack}; }

}  // namespace

OwnRoom::OwnRoom() : was_own_(std::exchange(psc->own_code, 1)) {
  std::copy_n(psc->document_heights, 3, heights_);
  if (was_own_) return;
  const std::array<PsStack*, 3> stacks = all_stacks();
  for (int i = 0; i < 3; ++i) psc->document_heights[i] = stacks[i]->count;
}

OwnRoom::~OwnRoom() {
  psc->own_code = was_own_;
  std::copy_n(heights_, 3, psc->document_heights);
}

CalledBack::CalledBack() : was_own_(std::exchange(psc->own_code, 0)) {
  const std::array<PsStack*, 3> stacks = all_stacks();
  // The reserve for the first error is raised into later, and must still fit.
  const int32_t reserves[] = {kStackReserve, kStackReserve, kDictionaryStackReserve};
  for (int i = 0; i < 3; ++i) {
    PsStack& stack = *stacks[i];
    // Beyond the limit, the interpreter's own code had already taken over.
    const int32_t pushed = was_own_ ? stack.count - std::min(psc->document_heights[i], stack.limit) : 0;
    const int32_t most = stack.own_end - stack.limit - (psc->limits_raised ? 0 : reserves[i]);
    raised_[i] = std::clamp(pushed, 0, std::max(most, 0));
    stack.limit += raised_[i];
  }
}

CalledBack::~CalledBack() {
  const std::array<PsStack*, 3> stacks = all_stacks();
  for (int i = 0; i < 3; ++i) stacks[i]->limit -= raised_[i];
  psc->own_code = was_own_;
}
