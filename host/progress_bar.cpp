/*
 * Redraws a single line of standard error in place by means of carriage returns, from the first
 * show() after the quiet time until the destructor blanks it.
 */
#include "host/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr std::chrono::milliseconds kQuietTime{400};
constexpr int kBarWidth = 40;
// The bar, and the "^C" that the terminal echoes after it when Ctrl-C is typed.
constexpr int kLineWidth = kBarWidth + (sizeof "[] 100%" - 1) + (sizeof "^C" - 1);

}  // namespace

ProgressBar::ProgressBar() : on_terminal_(isatty(STDERR_FILENO)) {}

ProgressBar::~ProgressBar() {
  // Still -1 if nothing was drawn, and then there is nothing to wipe.
  if (shown_percent_ >= 0) std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
}

void ProgressBar::show(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (!on_terminal_ || percent == shown_percent_ || Clock::now() - start_ < kQuietTime) return;
  shown_percent_ = percent;
  // Rounds down: 99 gives 3960 / 100 = 39 marks, so only 100 fills all 40.
  const std::string bar(static_cast<size_t>(percent * kBarWidth / 100), '#');
  std::fprintf(stderr, "\r[%-*s] %3d%%", kBarWidth, bar.c_str(), percent);
}
