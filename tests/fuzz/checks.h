// What the fuzzers demand beyond the silence of the sanitizers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

// Makes the current input a finding unless a promise holds.
inline void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// Sees to it that no second passes without a chance to cancel. It counts processor time, which a busy machine does not
// stretch.
class StallWatch {
 public:
  void check() {
    const std::clock_t now = std::clock();
    require(now - last_ < CLOCKS_PER_SEC, "the host is asked every second");
    last_ = now;
  }

 private:
  std::clock_t last_ = std::clock();
};
