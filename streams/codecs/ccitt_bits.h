// What the fax encoder and decoder share: rows of pixels, the output buffer, and the record that holds them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "streams/codecs/ccitt.h"

// A row of pixels, 1 for white. It starts white.
class CitRow {
 public:
  CitRow(const CodecHeap& heap, int width);

  bool allocated() const { return bitmap_ != nullptr; }
  std::span<uint8_t> bytes() const { return {bitmap_.get(), static_cast<size_t>(width_ + 7) / 8}; }

  // Pixels outside the row are white.
  bool is_white(int x) const { return x < 0 || x >= width_ || (bitmap_[x / 8] & (0x80 >> x % 8)); }

  // The first position from `x` on that lacks the colour, or the width.
  int run_end(int x, bool white) const;

  // As a reference row, b1: the first change away from a colour to the right of a0, which is -1 before the row.
  int change_after(int a0, bool white) const;

  // Gives a run of a white row its colour, and answers where it ends. What lies beyond the row is dropped.
  int citRowPutRun(int x, int length, bool white);

  void clear();

 private:
  CodecArray<uint8_t> bitmap_;
  int width_;
};

// Collects bits, most significant first, until they are flushed to a callback.
class CitBitWriter {
 public:
  // Makes room for so many bytes between two flushes, and answers whether that worked.
  bool citWriterInit(const CodecHeap& heap, size_t size, CodecPut put, void* arg);

  // Adds bits that are spelled with '0' and '1'.
  void citPutBits(std::string_view code);

  // Adds eight bits.
  void citPutByte(uint8_t byte);

  // Pads with zeros to a byte boundary.
  void citAlign();

  // Hands every complete byte to the callback.
  void citFlush();

  // The number of bits held, and the way back to an earlier such number.
  size_t position() const { return bits_; }
  void roll_back(size_t position) { bits_ = position; }

 private:
  void put_bit(bool bit);

  CodecPut put_ = nullptr;
  void* arg_ = nullptr;
  CodecArray<uint8_t> buffer_{nullptr, nullptr};
  size_t bits_ = 0;
};

// The part of a fax codec that is the same in both directions.
struct CitCodec {
 public:
  bool complete() const { return row_.allocated() && reference_.allocated() && has_output_; }

  const CodecHeap heap;

 protected:
  CitCodec(CodecHeap codec_heap, CodecPut put, void* arg, const CcittParams& params, size_t output_size)
      : heap(codec_heap),
        params_(params),
        row_(heap, params.columns),
        reference_(heap, params.columns),
        has_output_(output_.citWriterInit(heap, output_size, put, arg)) {}

  const CcittParams params_;
  CitRow row_;
  CitRow reference_;  // the row above
  CitBitWriter output_;

 private:
  bool has_output_;
};
