/*
 * Keeps the shared work allowance; request_cancel empties it, so the next reported unit takes it
 * below zero and poll_now traps.
 */
#include "base/poll.h"

#include "base/trap.h"

PollState poll_state;

void poll_reset(PollProc proc) { poll_state = {.proc = proc}; }

void request_cancel() {
  poll_state.cancelled = true;
  poll_state.work_left = 0;
}

void poll_now() {
  poll_state.work_left = kPollInterval;
  if (!poll_state.cancelled && !(poll_state.proc && poll_state.proc())) return;
  request_cancel();
  ERR_Trap("Sys", ERR_CANCELLED);
}
