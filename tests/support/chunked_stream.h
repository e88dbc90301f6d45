// Streams over strings, for testing whatever reads or writes one.
#pragma once

#include <algorithm>
#include <limits>
#include <string>

#include "streams/stream.h"

// Serves its text in windows of one size, so that a test can move the seams through a fixture.
class ChunkedSource : public FFs {
 public:
  explicit ChunkedSource(std::string text, size_t chunk = 4096)
      : FFs(FFS_READ), text_(std::move(text)), chunk_(chunk) {}

 private:
  bool refill() override {
    const size_t count = std::min(chunk_, text_.size() - position_);
    set_window(as_bytes(text_).subspan(position_, count));
    position_ += count;
    return count > 0;
  }

  std::string text_;
  size_t chunk_;
  size_t position_ = 0;
};

// Collects what is written, and refuses bytes beyond its room.
class StringTarget : public FFs {
 public:
  explicit StringTarget(size_t room = std::numeric_limits<size_t>::max()) : FFs(FFS_WRITE), room_(room) {}

  bool ffsPutc(int byte) override {
    if (text.size() == room_) return false;
    text += static_cast<char>(byte);
    return true;
  }

  std::string text;

 private:
  size_t room_;
};

// Everything that is left in a stream, taken byte by byte.
inline std::string rest_of(FFs& stream) {
  std::string text;
  for (int byte; (byte = stream.ffsGetc()) != FFS_EOF;) text += static_cast<char>(byte);
  return text;
}
