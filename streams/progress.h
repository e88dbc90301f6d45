// Reports reading in whole percents. A stream learns how far it has been read only when its window runs out, so the
// meter also says where the window has to end for no percent to be missed.
#pragma once

#include <cstdint>
#include <limits>

#include "streams/stream.h"

class ProgressMeter {
 public:
  ProgressMeter() = default;
  explicit ProgressMeter(ProgressProc proc) : proc_(proc) {}

  // Passes on a percentage that differs from the last one.
  void report(int percent) {
    if (proc_ && std::exchange(last_percent_, percent) != percent) proc_(percent);
  }

  // Reports that `done` of `size` bytes are read, and answers how many more make the next percent.
  size_t advance(int64_t done, int64_t size) {
    if (!proc_ || size <= 0 || done > size) return std::numeric_limits<size_t>::max();
    const int64_t percent = done * 100 / size;
    report(static_cast<int>(percent));
    return ((percent + 1) * size + 99) / 100 - done;
  }

 private:
  ProgressProc proc_ = nullptr;
  int last_percent_ = -1;
};
