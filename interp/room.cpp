/*
 * Moves the limits of the three stacks in psc up and down and decides who may push past them. The
 * reserves, the lent dictionary and the raise for a called-back procedure each add to the same
 * limit and later subtract what they added, so they can overlap. OwnRoom sets own_code, which
 * running_own_code consults first, and CalledBack clears it for the procedure that it covers.
 */
#include "interp/room.h"

#include <algorithm>

#include "interp/stacks.h"

namespace {

std::array<PsStack*, kStackCount> all_stacks() { return {&psc->opstack, &psc->exstack, &psc->dictstack}; }

}  // namespace

bool running_own_code() {
  if (psc->own_code) return true;
  // The search runs from the top of the execution stack down to the first entry that settles the
  // question.
  for (int depth = 0; depth < psc->exstack.count; ++depth) {
    const PSObject& entry = psc->exstack.top(depth);
    if (entry.type == PSTYPE_ARRAY && entry.is_running()) return entry.is_prolog_code();
    if ((entry.type == PSTYPE_FILE && entry.is_executable()) || (entry.type == PSTYPE_NULL && entry.is_running())) {
      return false;
    }
  }
  return false;
}

bool may_go_beyond(int32_t wanted, int32_t left, bool prolog_starts) {
  return wanted <= left && (prolog_starts || running_own_code());
}

// With a limit of 500, a reserve of 10 and own_end at 610, the answer is 100 both before the
// reserve is given and after.
int32_t room_to_lend(const PsStack& stack) {
  return stack.own_end - stack.limit - (stack.reserve_given ? 0 : stack.reserve);
}

void give_reserves() {
  for (PsStack* const stack : all_stacks()) {
    if (std::exchange(stack->reserve_given, true)) continue;
    stack->limit += stack->reserve;
  }
}

void take_back_reserves() {
  for (PsStack* const stack : all_stacks()) {
    if (!stack->reserve_given || stack->count > stack->limit - stack->reserve) continue;
    stack->reserve_given = false;
    stack->limit -= stack->reserve;
  }
}

bool lend_dictionary() {
  if (psc->dictionary_lent || room_to_lend(psc->dictstack) < 1) return false;
  psc->dictionary_lent = 1;
  ++psc->dictstack.limit;
  return true;
}

// Call it only after lend_dictionary has answered true, since it lowers the limit unconditionally.
void give_back_dictionary() {
  psc->dictionary_lent = 0;
  --psc->dictstack.limit;
}

namespace {

PerStack current_heights() {
  const std::array<PsStack*, kStackCount> stacks = all_stacks();
  PerStack heights;
  for (size_t i = 0; i < kStackCount; ++i) heights[i] = stacks[i]->count;
  return heights;
}

// Raises each limit by what the interpreter's own code has pushed above the document's height, as far as there is room
// to lend, and answers by how much.
PerStack raise_to_document_room() {
  const std::array<PsStack*, kStackCount> stacks = all_stacks();
  PerStack raised;
  for (size_t i = 0; i < kStackCount; ++i) {
    PsStack& stack = *stacks[i];
    // Beyond the limit, the interpreter's own code had already taken over.
    const int32_t pushed = psc->own_code ? stack.count - std::min(psc->document_heights[i], stack.limit) : 0;
    // With a height of 498, a limit of 500 and a count of 505 the raise is 7, which leaves the 2
    // free entries that the document had.
    raised[i] = std::clamp(pushed, 0, std::max(room_to_lend(stack), 0));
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
  // Subtracting, instead of putting back a noted limit, keeps a reserve that was given meanwhile.
  for (size_t i = 0; i < kStackCount; ++i) stacks[i]->limit -= raised_[i];
}
