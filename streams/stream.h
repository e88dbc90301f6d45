// The byte stream behind every file, built-in resource and filter.
//
// Reading is a cursor over a window and a refill: the bytes between the two are handed out inline, and only an empty
// window costs a virtual call. A file fills its window as far as it can. A decoder must not: what it takes from its
// source is gone for whoever reads the source next, usually the scanner. So it decodes one group for each refill, and
// gets its speed from read_block, where it knows how much is wanted.
//
// An operation that a class lacks traps with ERR_UNSUPPORTED, and malformed input with ERR_BADDATA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/counted.h"

constexpr int FFS_EOF = -1;

// Mode bits. A decoding filter has FFS_READ and an encoding one FFS_WRITE.
constexpr uint32_t FFS_READ = 1;
constexpr uint32_t FFS_WRITE = 2;
constexpr uint32_t FFS_APPEND = 4;

enum FFsWhence : int { FFS_SEEK_SET = 0, FFS_SEEK_CUR = 1, FFS_SEEK_END = 2 };

// Reading and closing recurse through a chain of filters, so whoever builds one for a document stops at this length.
constexpr int kMaxFilterChain = 32;

using Bytes = std::span<const uint8_t>;

inline Bytes as_bytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }
inline std::string_view as_text(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Told how much of an input has been read.
using ProgressProc = int (*)(int percent);

class FFs {
 public:
  FFs(const FFs&) = delete;
  FFs& operator=(const FFs&) = delete;
  virtual ~FFs() = default;

  bool ffsIsReadable() const { return mode_ & FFS_READ; }
  bool ffsIsWritable() const { return mode_ & FFS_WRITE; }

  // The next byte without consuming it, or FFS_EOF.
  int ffsPeek() { return cursor_ != limit_ || fill_window() ? *cursor_ : FFS_EOF; }

  // Consumes the byte that ffsPeek shows.
  void ffsSkip() { ffsGetc(); }

  // The next byte, consumed, or FFS_EOF.
  int ffsGetc() { return cursor_ != limit_ || fill_window() ? *cursor_++ : FFS_EOF; }

  // Makes a byte the next one to be read.
  void ffsUnread(int byte);

  // Reads `count` bytes and answers how many came, fewer only at the end of the data.
  int ffsRead(uint8_t* buffer, int count);

  // Reads at most `most` bytes up to a stop, a byte whose entry in `classes` has a bit of `stop`. The stop stays
  // unread. Answers how many bytes came. It reads what it reads as ffsPeek and consume would, only faster.
  size_t ffsReadRun(uint8_t* buffer, size_t most, const uint8_t* classes, uint8_t stop);

  // Reads at most `most` bytes up to a delimiter, which stays unread and goes into `found` (FFS_EOF when there was
  // none). A negative count of delimiters also stops at any byte from 128 up. Of a CR LF pair only the CR stays.
  int ffsReadUntil(uint8_t* buffer, int most, const char* delimiters, int delimiter_count, int* found);

  // The next bytes, at least one unless the data has ended. They stay valid until the next other call but consume().
  Bytes window() { return cursor_ != limit_ || fill_window() ? Bytes(cursor_, limit_) : Bytes(); }

  // Consumes the first bytes of the window.
  void consume(size_t count) { cursor_ += count; }

  // Writes the low eight bits. Answers whether that worked.
  virtual bool ffsPutc(int byte);

  // Answers how many bytes were written.
  virtual int ffsWrite(const uint8_t* buffer, int count);

  // Discards an input up to its end; an output passes on what it holds.
  virtual void ffsFlush();

  // The `resetfile` hook; no class has anything to reset.
  void ffsReset() {}

  // Switches the decoding of the tagged binary communications protocol.
  virtual void ffsSetTBCP(bool /*on*/) {}

  // Whether the next three work.
  virtual bool ffsIsSeekable() const { return false; }

  // Moves the position and drops unread bytes. Answers whether that worked.
  virtual bool ffsSeek(int64_t offset, FFsWhence whence);

  // The position of the next byte to be read.
  virtual int64_t ffsTell();

  // The length in bytes; the position stays.
  virtual int64_t ffsLength();

  // Runs ffsClose unless it has run, and answers whether all output arrived. The last release does this too, but can
  // tell nobody; so the last holder of an output calls it first. It never traps.
  bool finish() noexcept;

  // The stream that a filter reads or writes, null for other streams.
  virtual FFs* underlying() const { return nullptr; }

  // The number of filters from this one down.
  int chain_length() const;

  // The caller's memory that the stream reads in place, if any.
  virtual const void* borrowed_memory() const { return nullptr; }

 protected:
  explicit FFs(uint32_t mode) : mode_(mode) {}

  // The close hook: an encoder writes its end, a file is closed. Answers whether that worked.
  virtual bool ffsClose() { return true; }

  // Called with nothing buffered. Sets a window of at least one byte, or answers false at the end of the data.
  virtual bool refill();

  // Called with nothing buffered, as a short cut: stores at most `count` next bytes and answers how many. It may
  // answer 0 at any time; reading then goes on through refill().
  virtual size_t read_block(uint8_t* /*buffer*/, size_t /*count*/) { return 0; }

  // The same for ffsReadRun, for a class that makes one byte a refill: it stores at most `count` next bytes that are no
  // stop, and makes a stop that it comes to the window, just as refill() would have made it, byte by byte.
  virtual size_t read_run_block(uint8_t* /*buffer*/, size_t /*count*/, const uint8_t* /*classes*/, uint8_t /*stop*/) {
    return 0;
  }

  // Drops everything buffered and makes these bytes the next ones. They must stay until the next refill.
  void set_window(Bytes bytes);

  // Drops what is left of the window, but no pushed-back bytes, and answers how much that was.
  size_t take_back_window();

  // The bytes of the window and the unread ones: produced by the class, but not yet read.
  size_t buffered() const { return (limit_ - cursor_) + suspended_window_.size(); }

 private:
  bool fill_window();

  const uint8_t* cursor_ = nullptr;
  const uint8_t* limit_ = nullptr;
  // While bytes are pushed back, the window is the tail of `unread_` and the class's own one waits here.
  bool reading_unread_ = false;
  Bytes suspended_window_;
  std::vector<uint8_t> unread_;
  uint32_t mode_;
  bool finished_ = false;
};

// A stream that decodes from, or encodes into, another one, which it keeps alive.
class FFsFilter : public FFs {
 public:
  void ffsSetTBCP(bool on) override { below_->ffsSetTBCP(on); }
  FFs* underlying() const override { return below_.get(); }

 protected:
  FFsFilter(FFs* below, uint32_t mode) : FFs(mode), below_(Ref<FFs>::share(below)) {}

  FFs& below() const { return *below_; }

 private:
  Ref<FFs> below_;
};

// The destructor of all streams: closes, then frees.
void _FFS_Delete(ObjHeader* object);

// Makes a stream of a class.
template <class Class, class... Arguments>
Ref<Class> FFS_New(Arguments&&... arguments) {
  static_assert(std::is_base_of_v<FFs, Class>);
  return OBJ_New<Class>(_FFS_Delete, std::forward<Arguments>(arguments)...);
}

// Sets the prefix behind which file names are looked for; null for none.
void FFS_SetSearchPath(const char* prefix);

// The search prefix, or null.
const char* FFS_GetSearchPath();
