// A progress bar on standard error. It shows only on a terminal, and only once the work has proved to be long.
#pragma once

#include <chrono>

class ProgressBar {
 public:
  ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // Wipes the bar.
  ~ProgressBar();

  void show(int percent);

 private:
  using Clock = std::chrono::steady_clock;

  bool on_terminal_;
  Clock::time_point start_ = Clock::now();
  int shown_percent_ = -1;
};
