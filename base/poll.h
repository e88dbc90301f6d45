// Cancellation. Every loop whose length a document controls reports its work here; after so much of it the embedder is
// asked whether to go on. A cancellation is the trap ERR_CANCELLED, and it is sticky: whoever swallows it meets it
// again at the next report.
#pragma once

#include <cstdint>

// Answers nonzero to cancel.
using PollProc = int (*)();

// Units of work between two questions to the embedder.
constexpr int64_t kPollInterval = 4096;

struct PollState {
  int64_t work_left = kPollInterval;
  PollProc proc = nullptr;
  bool cancelled = false;
};
extern PollState poll_state;

// Installs the embedder's procedure (null for none) and forgets an earlier cancellation.
void poll_reset(PollProc proc);

// Cancels without unwinding: the next report of work traps.
void request_cancel();

// Asks the embedder now, and traps when the run is cancelled.
void poll_now();

// Reports work. One unit is about what executing one object costs, and never more than a few microseconds.
inline void poll_work(int64_t units = 1) {
  if ((poll_state.work_left -= units) < 0) [[unlikely]]
    poll_now();
}

// Reports so many small steps, such as decoding a byte or placing a point.
inline void poll_steps(uint64_t count) { poll_work(1 + static_cast<int64_t>(count / 8)); }

constexpr int64_t work_of_bytes(uint64_t count) { return 1 + static_cast<int64_t>(count / 64); }

// Reports a pass over so many bytes.
inline void poll_bytes(uint64_t count) { poll_work(work_of_bytes(count)); }

// The same for code that must not trap: the question waits for the next report.
inline void count_bytes(uint64_t count) { poll_state.work_left -= work_of_bytes(count); }
