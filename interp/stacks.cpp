#include "interp/stacks.h"

#include "interp/execute.h"

#include <algorithm>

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

int32_t room_to_lend(const PsStack& stack, int32_t reserve) {
  return stack.own_end - stack.limit - (psc->limits_raised ? 0 : reserve);
}

namespace {

std::array<PsStack*, kStackCount> all_stacks() { return {&psc->opstack, &psc->exstack, &psc->dictstack}; }

PerStack current_heights() {
  const std::array<PsStack*, kStackCount> stacks = all_stacks();
  PerStack heights;
  for (size_t i = 0; i < kStackCount; ++i) heights[i] = stacks[i]->count;
  return heights;
}

// Raises each limit by what the interpreter's own code has pushed above the document's height, as far as there is room
// to lend, and answers by how much.
PerStack raise_to_document_room() {
  constexpr PerStack kReserves = {kStackReserve, kStackReserve, kDictionaryStackReserve};
  const std::array<PsStack*, kStackCount> stacks = all_stacks();
  PerStack raised;
  for (size_t i = 0; i < kStackCount; ++i) {
    PsStack& stack = *stacks[i];
    // Beyond the limit, the interpreter's own code had already taken over.
    const int32_t pushed = psc->own_code ? stack.count - std::min(psc->document_heights[i], stack.limit) : 0;
    raised[i] = std::clamp(pushed, 0, std::max(room_to_lend(stack, kReserves[i]), 0));
    stack.limit += raised[i];
  }
  return raised;
}

}  // namespace

OwnRoom::OwnRoom()
    : heights_(psc->document_heights, psc->own_code ? psc->document_heights : current_heights()),
      own_(psc->own_code, 1) {}

CalledBack::CalledBack() : raised_(raise_to_document_room()), own_(psc->own_code, 0) {}

CalledBack::~CalledBack() {
  const std::array<PsStack*, kStackCount> stacks = all_stacks();
  for (size_t i = 0; i < kStackCount; ++i) stacks[i]->limit -= raised_[i];
}
