// A run is a length byte and its data: n below 128 is followed by n + 1 literal bytes, n above 128 by one byte that
// stands for 257 - n copies.
#include <algorithm>

#include "base/trap.h"
#include "streams/filters/text_filters.h"

namespace {

constexpr int kLongestRun = 128;
constexpr int kEndMarker = 128;
constexpr int kRepeatBase = 257;

[[noreturn]] void truncated() { ERR_Trap("FFsRlc", ERR_BADDATA); }

// RunLengthDecode.
class FFsRlc : public FFsFilter {
 public:
  explicit FFsRlc(FFs* source) : FFsFilter(source, FFS_READ) {}

 private:
  uint8_t next_byte() {
    const int byte = below().ffsGetc();
    if (byte == FFS_EOF) truncated();
    return static_cast<uint8_t>(byte);
  }

  bool refill() override {
    if (ended_) return false;
    const int length = next_byte();
    ended_ = length == kEndMarker;
    if (ended_) return false;
    const int count = length < kEndMarker ? length + 1 : kRepeatBase - length;
    if (length > kEndMarker) {
      std::fill_n(run_, count, next_byte());
    } else if (below().ffsRead(run_, count) < count) {
      truncated();
    }
    set_window({run_, static_cast<size_t>(count)});
    return true;
  }

  uint8_t run_[kLongestRun] = {};
  bool ended_ = false;
};

// A byte is always accepted, because its run is written later; a refusal by the target shows when the filter closes.
class FFsRlcEncoder : public FFsFilter {
 public:
  FFsRlcEncoder(FFs* target, int record_size) : FFsFilter(target, FFS_WRITE), record_size_(record_size) {}

  bool ffsPutc(int byte) override {
    if (record_size_ > 0) count_in_record();
    const auto value = static_cast<uint8_t>(byte);
    if (repeating_) {
      if (value != run_[0]) write_run();
    } else if (count_ == 1) {
      repeating_ = value == run_[0];
    } else if (count_ > 2 && value == run_[count_ - 1] && value == run_[count_ - 2]) {
      split_off_repeat(value);
    }
    run_[count_++] = value;
    if (count_ == kLongestRun) write_run();
    return true;
  }

 private:
  void count_in_record() {
    if (in_record_ == record_size_) {
      write_run();
      in_record_ = 0;
    }
    ++in_record_;
  }

  // The last two bytes of the literal begin a repeat.
  void split_off_repeat(uint8_t value) {
    count_ -= 2;
    write_run();
    run_[0] = value;
    count_ = 2;
    repeating_ = true;
  }

  void write_run() {
    const int count = std::exchange(count_, 0);
    const bool repeating = std::exchange(repeating_, false);
    if (count == 0) return;
    const int bytes = repeating ? 1 : count;
    refused_ |= !below().ffsPutc(repeating ? kRepeatBase - count : count - 1) || below().ffsWrite(run_, bytes) != bytes;
  }

  bool ffsClose() override {
    write_run();
    return below().ffsPutc(kEndMarker) && !refused_;
  }

  int record_size_;
  int in_record_ = 0;
  uint8_t run_[kLongestRun] = {};
  int count_ = 0;
  bool repeating_ = false;
  bool refused_ = false;
};

}  // namespace

Ref<FFs> FFSRLC_New(FFs* below, int record_size, uint32_t mode) {
  if (mode & FFS_WRITE) return FFS_New<FFsRlcEncoder>(below, record_size);
  return FFS_New<FFsRlc>(below);
}
