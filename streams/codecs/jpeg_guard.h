// The border between C++ and libjpeg, crossed in both directions without unwinding through the library.
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <exception>
#include <utility>

#include <jpeglib.h>

#include "streams/codecs/codec.h"

// libjpeg's error manager, silenced and with an error exit that comes back.
class JpegGuard : private jpeg_error_mgr {
 public:
  explicit JpegGuard(const std::jmp_buf* on_error);

  jpeg_error_mgr* manager() { return this; }

  // Runs calls into the library and answers whether they succeeded; after one failure it runs no more. The frames of
  // `calls` may be jumped over, so they must own nothing.
  template <class Calls>
  bool enter(Calls&& calls) {
    if (failed_) return false;
    if (setjmp(resume_point_) == 0) {
      calls();
      return true;
    }
    failed_ = true;
    if (trap_) std::rethrow_exception(std::exchange(trap_, nullptr));
    return false;
  }

  // Runs code that may trap, from inside a callback of the library.
  template <class Code>
  void leave(Code&& code) {
    try {
      code();
      return;
    } catch (...) {
      trap_ = std::current_exception();
    }
    std::longjmp(resume_point_, 1);
  }

  // Goes on at the jump buffer of the codec's maker. Returns when there is none.
  void resume_caller();

 private:
  std::jmp_buf resume_point_;
  std::jmp_buf callers_point_;
  bool has_callers_point_;
  bool failed_ = false;
  std::exception_ptr trap_;
};

// The part of a JPEG codec that is the same in both directions.
struct JpgCodec {
  JpgCodec(CodecHeap codec_heap, void* callback_argument, const std::jmp_buf* on_error)
      : heap(codec_heap), arg(callback_argument), guard(on_error) {}

  const CodecHeap heap;
  void* const arg;  // of the get or put callback
  JpegGuard guard;
};

// About what the library holds for an image with rows of so many bytes: its tables, and a few rows of blocks. It is
// charged by estimate, since a libjpeg that the host has loaded before the filter keeps its own memory layer.
constexpr size_t jpeg_working_bytes(size_t row_size) { return 32 * 1024 + 32 * row_size; }
