/*
 * The shared reading, writing and closing behind all streams. Reads drain the window and call
 * refill() when it is empty; block reads first offer the class a short cut into the caller's
 * buffer. Pushed-back bytes form a window of their own, with the class's window suspended until
 * they are used up. Closing runs down a chain of filters, from the top one to its source.
 */
#include "streams/stream.h"

#include <algorithm>
#include <cstring>

#include "base/allocation.h"
#include "base/poll.h"
#include "base/trap.h"

namespace {

constexpr size_t kFirstUnreadCapacity = 2;

HeapBlock<char> search_prefix;

[[noreturn]] void unsupported() { ERR_Trap("FFs", ERR_UNSUPPORTED); }

}  // namespace

bool FFs::fill_window() {
  // The pushed-back bytes are used up here, so the class's own window returns. If it still holds
  // bytes, no refill is needed.
  if (reading_unread_) set_window(suspended_window_);
  if (cursor_ != limit_) return true;
  // A chain of decoders can expand a few bytes without bound, and every reader comes through here.
  poll_work();
  if (!refill()) return false;
  poll_bytes(limit_ - cursor_);
  return true;
}

void FFs::set_window(Bytes bytes) {
  cursor_ = bytes.data();
  limit_ = cursor_ + bytes.size();
  reading_unread_ = false;
  suspended_window_ = {};
}

size_t FFs::take_back_window() {
  // During a push-back the current window is the pushed-back bytes, which stay; just the suspended
  // one is given up.
  if (reading_unread_) return std::exchange(suspended_window_, {}).size();
  return std::exchange(limit_, cursor_) - cursor_;
}

// Pushed-back bytes sit at the tail of `unread_` and grow towards its front. When it is full, room
// is inserted in front: 2 bytes, then 4, then 8. That may move the storage, so both pointers are
// set anew from it.
void FFs::ffsUnread(int byte) {
  const size_t held = reading_unread_ ? limit_ - cursor_ : 0;
  if (held == unread_.size()) unread_.insert(unread_.begin(), std::max(held, kFirstUnreadCapacity), 0);
  if (!reading_unread_) suspended_window_ = {cursor_, limit_};
  reading_unread_ = true;
  uint8_t* const slot = &unread_[unread_.size() - held - 1];
  *slot = static_cast<uint8_t>(byte);
  cursor_ = slot;
  limit_ = unread_.data() + unread_.size();
}

int FFs::ffsRead(uint8_t* buffer, int count) {
  const size_t wanted = std::max(count, 0);
  size_t done = 0;
  while (done < wanted) {
    // The short cut bypasses the window, so it may run only when nothing is buffered; otherwise
    // later bytes would overtake earlier ones.
    if (buffered() == 0) {
      const size_t direct = read_block(buffer + done, wanted - done);
      poll_bytes(direct);
      if ((done += direct) == wanted) break;
    }
    const Bytes bytes = window();
    if (bytes.empty()) break;
    const size_t part = std::min(bytes.size(), wanted - done);
    std::memmove(buffer + done, bytes.data(), part);  // a string may be read into itself
    consume(part);
    done += part;
  }
  return static_cast<int>(done);
}

size_t FFs::ffsReadRun(uint8_t* buffer, size_t most, const uint8_t* classes, uint8_t stop) {
  size_t done = 0;
  while (done < most) {
    if (buffered() == 0) {
      const size_t direct = read_run_block(buffer + done, most - done, classes, stop);
      poll_bytes(direct);
      if ((done += direct) == most) break;
    }
    const Bytes bytes = window();
    if (bytes.empty()) break;
    const size_t limit = std::min(bytes.size(), most - done);
    uint8_t* const into = buffer + done;
    size_t part = 0;
    for (; part < limit && !(classes[bytes[part]] & stop); ++part) into[part] = bytes[part];
    consume(part);
    done += part;
    // Ending short of the limit means that a stop was met. It was not consumed and remains the
    // next byte.
    if (part < limit) break;
  }
  return done;
}

int FFs::ffsReadUntil(uint8_t* buffer, int most, const char* delimiters, int delimiter_count, int* found) {
  if (found) *found = FFS_EOF;
  if (delimiter_count == 0) return ffsRead(buffer, most);
  const std::string_view stops(delimiters, std::abs(delimiter_count));
  int count = 0;
  for (int byte; count < most && (byte = ffsPeek()) != FFS_EOF; consume(1)) {
    if ((delimiter_count < 0 && byte >= 128) || stops.find(static_cast<char>(byte)) != stops.npos) {
      if (found) *found = byte;
      if (byte != '\r') break;
      // Looking for the LF may refill and so replace the window that held the CR, which is why the
      // CR is consumed first and then pushed back. From "ab\r\ncd" with CR as delimiter, "ab" is
      // stored and the next reads give CR, then "c".
      consume(1);
      if (ffsPeek() == '\n') consume(1);
      ffsUnread('\r');
      break;
    }
    buffer[count++] = static_cast<uint8_t>(byte);
  }
  return count;
}

bool FFs::ffsPutc(int) { unsupported(); }

int FFs::ffsWrite(const uint8_t* buffer, int count) {
  poll_work(count);
  int written = 0;
  while (written < count && ffsPutc(buffer[written])) ++written;
  return written;
}

void FFs::ffsFlush() {
  if (!ffsIsReadable()) return;
  while (const size_t count = window().size()) consume(count);
}

bool FFs::ffsSeek(int64_t, FFsWhence) { unsupported(); }

int64_t FFs::ffsTell() { unsupported(); }

int64_t FFs::ffsLength() { unsupported(); }

bool FFs::refill() { unsupported(); }

bool FFs::finish() noexcept {
  // Marked before closing, so ffsClose runs once at most; a later call answers true even if the
  // first one failed.
  if (std::exchange(finished_, true)) return true;
  const bool closed = trap_guard(false, [this] { return ffsClose(); });
  FFs* const below = underlying();
  const bool last_holder = below && header_of(below)->references == 1;
  // The stream below is finished after this one, whose end may still have to be written into it,
  // and also when this one failed to close. With other holders left, it stays open for them.
  return (!last_holder || below->finish()) && closed;
}

int FFs::chain_length() const {
  int length = 0;
  for (const FFs* below = underlying(); below; below = below->underlying()) ++length;
  return length;
}

void _FFS_Delete(ObjHeader* object) {
  // Must come before the destruction, while the virtual ffsClose still reaches the derived class.
  body_of<FFs>(object)->finish();
  OBJ_Destroy<FFs>(object);
}

void FFS_SetSearchPath(const char* prefix) {
  // Copied before the old prefix is released, so the pointer from FFS_GetSearchPath may be passed
  // back in.
  HeapBlock<char> copy;
  if (prefix) copy.reset(std::strcpy(static_cast<char*>(pMAlloc(std::strlen(prefix) + 1)), prefix));
  search_prefix = std::move(copy);
}

const char* FFS_GetSearchPath() { return search_prefix.get(); }
