// Streams that touch no file: over a block of memory, into a growing one, and the inert standard stream.
#pragma once

#include <algorithm>

#include "runtime/export.h"
#include "streams/progress.h"
#include "streams/stream.h"

struct BufferInfo {
  const uint8_t* data;
  uint32_t size;
  uint32_t position;  // of the next byte to be read; 0 for a write stream
};

// Reads a block in place.
class FFsBuf : public FFs {
 public:
  explicit FFsBuf(Bytes data) : FFs(FFS_READ), data_(data) {}

  const void* borrowed_memory() const override { return data_.data(); }

  Bytes data() const { return data_; }
  size_t position() const { return next_ - std::min(buffered(), next_); }
  void set_progress(ProgressProc proc);

 protected:
  void move_to(size_t position);

 private:
  bool refill() override;

  Bytes data_;
  size_t next_ = 0;  // where the window ends
  ProgressMeter progress_;
};

// Reads the caller's block, which is not copied and must outlive the stream.
Ref<FFs> FFSBUF_New(Bytes data);

// Collects what is written. Answers the stream with its one reference, or null for want of memory.
VEK_EXPORT FFs* FFSBUF_NewOut();

// The block of a stream from FFSBUF_New or FFSBUF_NewOut; all zero for any other stream.
BufferInfo FFSBUF_BufferInfo(const FFs& stream);

// Has a stream from FFSBUF_New report its reading.
VEK_EXPORT void FFSBUF_SetProgress(FFs* stream, ProgressProc proc);

// The stream behind %stdin, %stdout and %stderr: neither readable nor writable, always at its end, taking nothing.
Ref<FFs> FFSSTD_New();
