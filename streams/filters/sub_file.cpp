#include <algorithm>
#include <cstring>

#include "base/budget.h"
#include "streams/filters/text_filters.h"

namespace {

// Moves at most `count` bytes of the source's window, and answers how many.
size_t move_bytes(FFs& source, uint8_t* buffer, size_t count) {
  const Bytes bytes = source.window();
  count = std::min(count, bytes.size());
  if (count > 0) std::memmove(buffer, bytes.data(), count);
  source.consume(count);
  return count;
}

// SubFileDecode without an end string.
class FFsSubCounted : public FFsFilter {
 public:
  FFsSubCounted(FFs* source, int count) : FFsFilter(source, FFS_READ), left_(std::max(count, 0)) {}

 private:
  bool refill() override {
    const size_t count = read_block(&byte_, 1);
    set_window({&byte_, count});
    return count > 0;
  }

  size_t read_block(uint8_t* buffer, size_t count) override {
    if (left_ == 0) return 0;
    const size_t done = move_bytes(below(), buffer, std::min(count, left_));
    left_ = done > 0 ? left_ - done : 0;
    return done;
  }

  size_t left_;
  uint8_t byte_ = 0;
};

// SubFileDecode with an end string. Bytes that may begin that string are held back until this is decided. They equal
// its first bytes, so only their number is kept.
class FFsSub : public FFsFilter {
 public:
  FFsSub(FFs* source, int count, Bytes end_string)
      : FFsFilter(source, FFS_READ),
        occurrences_left_(count),
        end_string_(end_string.begin(), end_string.end()),
        fallback_(end_string.size()) {
    for (size_t length = 2; length < fallback_.size(); ++length) {
      fallback_[length] = extend_match(fallback_[length - 1], end_string_[length - 1]);
    }
  }

 private:
  // The longest start of the end string that ends with `byte` after a match of this length.
  size_t extend_match(size_t length, uint8_t byte) const {
    while (length > 0 && end_string_[length] != byte) length = fallback_[length];
    return end_string_[length] == byte ? length + 1 : 0;
  }

  Bytes start_of_end_string(size_t length) const { return Bytes(end_string_).first(length); }

  Bytes take_occurrence() {
    held_ = 0;
    ended_ = occurrences_left_ <= 1;
    if (occurrences_left_ <= 0) return {};
    --occurrences_left_;
    return end_string_;
  }

  // Reads one byte and answers what that releases as data.
  Bytes step() {
    const size_t before = held_;
    const int byte = below().ffsGetc();
    ended_ = byte == FFS_EOF;
    if (ended_) return start_of_end_string(before);
    held_ = extend_match(before, static_cast<uint8_t>(byte));
    if (held_ == end_string_.size()) return take_occurrence();
    if (held_ > 0) return start_of_end_string(before + 1 - held_);
    released_.assign(end_string_.begin(), end_string_.begin() + before);
    released_.push_back(static_cast<uint8_t>(byte));
    return released_;
  }

  bool refill() override {
    Bytes data;
    while (data.empty() && !ended_) data = step();
    set_window(data);
    return !data.empty();
  }

  size_t read_block(uint8_t* buffer, size_t count) override {
    if (ended_ || held_ > 0) return 0;
    const std::string_view text = as_text(below().window()).substr(0, count);
    return move_bytes(below(), buffer, std::min(text.size(), text.find(static_cast<char>(end_string_[0]))));
  }

  int occurrences_left_;
  ChargedVector<uint8_t> end_string_;
  ChargedVector<size_t> fallback_;  // for each length of a match, the longest shorter match that ends with it
  ChargedVector<uint8_t> released_;
  size_t held_ = 0;
  bool ended_ = false;
};

// NullEncode.
class FFsSubEncoder : public FFsFilter {
 public:
  explicit FFsSubEncoder(FFs* target) : FFsFilter(target, FFS_WRITE) {}

  bool ffsPutc(int byte) override { return below().ffsPutc(byte); }
};

}  // namespace

Ref<FFs> FFSSUB_New(FFs* below, int count, Bytes end_string, uint32_t mode) {
  if (mode & FFS_WRITE) return FFS_New<FFsSubEncoder>(below);
  if (end_string.empty()) return FFS_New<FFsSubCounted>(below, count);
  return FFS_New<FFsSub>(below, count, end_string);
}
