#include <algorithm>
#include <cstdlib>

#include "streams/codecs/ccitt.h"
#include "streams/codecs/ccitt_bits.h"
#include "streams/codecs/ccitt_codes.h"

namespace {

// No mode spends more than seven bits on a pixel, so a byte for each and this much for the marks holds any row.
constexpr size_t kRoomForMarks = 256;

// A two-dimensional code may exceed the row by this many bits before uncompressed mode pays.
constexpr size_t kUncompressedOverhead = 20;

}  // namespace

struct CitEncoder : CitCodec {
 public:
  CitEncoder(CodecHeap codec_heap, CodecPut put, void* arg, const CcittParams& params)
      : CitCodec(codec_heap, put, arg, params, params.columns + kRoomForMarks) {}

  void add_byte(uint8_t byte);
  void write_end_marks();

 private:
  void write_row();
  void write_end_of_line(bool one_dimensional);
  void write_run(int run, bool white);
  void write_one_dimensional();
  void write_two_dimensional();
  void write_modes();
  void write_uncompressed();

  size_t bytes_in_row_ = 0;
  int row_in_group_ = 0;
};

void CitEncoder::add_byte(uint8_t byte) {
  row_.bytes()[bytes_in_row_++] = byte;
  if (bytes_in_row_ < row_.bytes().size()) return;
  bytes_in_row_ = 0;
  write_row();
  std::swap(row_, reference_);
  output_.citFlush();
}

void CitEncoder::write_row() {
  const bool one_dimensional = params_.k >= 0 && row_in_group_ == 0;
  if (fax_has_tags(params_.k)) row_in_group_ = (row_in_group_ + 1) % params_.k;
  if (params_.encoded_byte_align) output_.citAlign();
  if (params_.end_of_line) write_end_of_line(one_dimensional);
  one_dimensional ? write_one_dimensional() : write_two_dimensional();
}

void CitEncoder::write_end_of_line(bool one_dimensional) {
  output_.citPutBits(kFaxEndOfLine);
  if (fax_has_tags(params_.k)) output_.citPutBits(one_dimensional ? "1" : "0");
}

void CitEncoder::write_run(int run, bool white) {
  const FaxRunCodes& codes = white ? kFaxWhiteRuns : kFaxBlackRuns;
  while (run >= kFaxMakeUpStep) {
    const int part = std::min(run - run % kFaxMakeUpStep, kFaxLongestMakeUp);
    output_.citPutBits(fax_make_up_code(codes, part));
    run -= part;
  }
  output_.citPutBits(codes.terminating[run]);
}

void CitEncoder::write_one_dimensional() {
  bool white = true;
  for (int x = 0; x < params_.columns; white = !white) {
    const int end = row_.run_end(x, white);
    write_run(end - x, white);
    x = end;
  }
}

void CitEncoder::write_two_dimensional() {
  const size_t start = output_.position();
  write_modes();
  if (!params_.uncompressed || output_.position() - start <= params_.columns + kUncompressedOverhead) return;
  output_.roll_back(start);
  output_.citPutBits(kFaxUncompressedFromModes);
  write_uncompressed();
}

// The names a0 to b2 are those of T.4: the changes of colour in this row and in the one above. A change that still lies
// ahead is not searched for again, or a long run beside many short ones would cost their product.
void CitEncoder::write_modes() {
  int a1 = -1;
  int b1_of_color[2] = {-1, -1};
  for (int a0 = -1; a0 < params_.columns;) {
    const bool white = row_.is_white(a0);
    const int start = std::max(a0, 0);
    if (a1 <= a0) a1 = row_.run_end(start, white);
    int& b1 = b1_of_color[white];
    if (b1 <= a0) b1 = reference_.change_after(a0, white);
    const int b2 = b1 < a1 ? reference_.run_end(b1, !white) : a1;
    if (b2 < a1) {
      output_.citPutBits(kFaxPass);
      a0 = b2;
    } else if (std::abs(a1 - b1) <= kFaxVerticalReach) {
      output_.citPutBits(kFaxVertical[a1 - b1 + kFaxVerticalReach]);
      a0 = a1;
    } else {
      a0 = row_.run_end(a1, !white);
      output_.citPutBits(kFaxHorizontal);
      write_run(a1 - start, white);
      write_run(a0 - a1, !white);
    }
  }
}

void CitEncoder::write_uncompressed() {
  int black = 0;
  for (int x = 0; x < params_.columns; ++x) {
    if (!row_.is_white(x) && ++black < kFaxLongestLiteral) continue;
    output_.citPutBits(kFaxLiteral[black]);
    black = 0;
  }
  output_.citPutBits(kFaxExit[black]);
  output_.citPutBits("1");
}

void CitEncoder::write_end_marks() {
  if (params_.encoded_byte_align) output_.citAlign();
  for (int i = 0; params_.end_of_block && i < fax_end_mark_count(params_.k); ++i) write_end_of_line(true);
  output_.citAlign();
  output_.citFlush();
}

CitEncoder* CitEncInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, const CcittParams& params) {
  return params.has_usable_width() ? new_codec<CitEncoder>({alloc, free}, put, arg, params) : nullptr;
}

int CitEncIn(CitEncoder* codec, int byte) {
  codec->add_byte(static_cast<uint8_t>(byte));
  return 0;
}

void CitEncEnd(CitEncoder* codec) { own_codec(codec)->write_end_marks(); }
