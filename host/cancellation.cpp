#include "host/cancellation.h"

#include <sys/time.h>

#include <algorithm>
#include <csignal>

#include "runtime/numeric.h"

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

constexpr timeval kReminderInterval = {0, 100'000};

volatile std::sig_atomic_t cancelling_signal = 0;

// The signal may arrive just before a call that waits for input, so the alarm goes on interrupting from now on.
void note_cancellation(int signal) {
  if (cancelling_signal) return;
  cancelling_signal = signal;
  const itimerval reminder{kReminderInterval, kReminderInterval};
  setitimer(ITIMER_REAL, &reminder, nullptr);
}

// System calls are not restarted, so that waiting for input ends too.
void cancel_on(int signal, int flags = 0) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  if (signal != SIGALRM && action.sa_handler == SIG_IGN) return;  // as under nohup
  action.sa_handler = note_cancellation;
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void watch_for_cancellation(double timeout_seconds) {
  cancel_on(SIGALRM);
  cancel_on(SIGINT, SA_RESETHAND);  // a second Ctrl-C does not wait
  // Any other signal that would end the process ends the import instead, so that its temporary files go too.
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPWR}) cancel_on(signal);
  if (timeout_seconds == 0) return;
  const int64_t time = std::max<int64_t>(1, saturate<int64_t>(timeout_seconds * kMicrosecondsPerSecond));
  const itimerval timer{.it_interval = {}, .it_value = {time / kMicrosecondsPerSecond, time % kMicrosecondsPerSecond}};
  setitimer(ITIMER_REAL, &timer, nullptr);
}

bool is_cancelled() { return cancelling_signal != 0; }

Failure cancellation_of(const std::string& document) {
  return {Exit::kCancelled,
          document + (cancelling_signal == SIGALRM ? ": cancelled at the time limit" : ": cancelled")};
}
