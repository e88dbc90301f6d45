#include "streams/codecs/ccitt_bits.h"

#include <algorithm>
#include <bit>

CitRow::CitRow(const CodecHeap& heap, int width) : bitmap_(heap.array<uint8_t>((width + 7) / 8)), width_(width) {
  if (bitmap_) clear();
}

int CitRow::run_end(int x, bool white) const {
  while (x < width_) {
    const int offset = x % 8;
    const auto others = static_cast<uint8_t>((white ? ~bitmap_[x / 8] : bitmap_[x / 8]) & (0xFF >> offset));
    x += std::countl_zero(others) - offset;
    if (others) break;
  }
  return std::min(x, width_);
}

int CitRow::change_after(int a0, bool white) const {
  const int start = std::max(a0, 0);
  return run_end(is_white(a0) == white ? start : run_end(start, !white), white);
}

int CitRow::citRowPutRun(int x, int length, bool white) {
  const int end = x + std::min(length, width_ - x);
  while (!white && x < end) {
    const int count = std::min(8 - x % 8, end - x);
    bitmap_[x / 8] &= ~((0xFF00 >> count & 0xFF) >> x % 8);
    x += count;
  }
  return end;
}

void CitRow::clear() { std::ranges::fill(bytes(), 0xFF); }

bool CitBitWriter::citWriterInit(const CodecHeap& heap, size_t size, CodecPut put, void* arg) {
  put_ = put;
  arg_ = arg;
  buffer_ = heap.array<uint8_t>(size);
  return buffer_ != nullptr;
}

void CitBitWriter::put_bit(bool bit) {
  uint8_t& byte = buffer_[bits_ / 8];
  const int mask = 0x80 >> bits_++ % 8;
  byte = static_cast<uint8_t>(bit ? byte | mask : byte & ~mask);
}

void CitBitWriter::citPutBits(std::string_view code) {
  for (const char digit : code) put_bit(digit == '1');
}

void CitBitWriter::citPutByte(uint8_t byte) {
  if (bits_ % 8 == 0) {
    buffer_[bits_ / 8] = byte;
    bits_ += 8;
    return;
  }
  for (int mask = 0x80; mask; mask >>= 1) put_bit(byte & mask);
}

void CitBitWriter::citAlign() {
  while (bits_ % 8) put_bit(false);
}

void CitBitWriter::citFlush() {
  const size_t complete = bits_ / 8;
  bits_ %= 8;  // first, so that a trap of the callback leaves room for the next row
  for (size_t i = 0; i < complete; ++i) put_(buffer_[i], arg_, this);
  if (bits_) buffer_[0] = buffer_[complete];
}
