// The fax codec: rows of black and white pixels in the codes of ITU-T T.4 (Group 3) and T.6 (Group 4).
//
// A row is (Columns + 7) / 8 bytes, most significant bit first, with 1 for white. A trap of a callback passes through;
// the codec is then fit only to be ended.
#pragma once

#include <cstdint>

#include "streams/codecs/codec.h"

// Far wider than any scan, and narrow enough that one byte of input cannot ask for more than a megabyte of rows.
constexpr int32_t kMaxFaxColumns = 1 << 20;

// How rows are coded. The defaults are those of the filter operator.
struct CcittParams {
  bool uncompressed = false;  // the encoder may write a row as it is where its code would be longer
  // Below 0 every row is coded against the one before; 0 and 1 code each row alone; from 2 on, every K-th row is coded
  // alone and a tag bit after each end-of-line code tells which kind follows.
  int32_t k = 0;
  bool end_of_line = false;  // the encoder starts each row with an end-of-line code; the decoder always accepts one
  bool encoded_byte_align = false;
  int32_t columns = 1728;
  int32_t rows = 0;          // where the decoder stops when there are no end marks; 0 for unknown
  bool end_of_block = true;  // the data has end marks; the decoder always stops at them
  bool black_is_1 = false;   // for the filter; the codec ignores it

  bool has_usable_width() const { return columns >= 1 && columns <= kMaxFaxColumns; }
};

struct CitEncoder;
struct CitDecoder;

// Makes an encoder; null without memory or with a width outside 1..kMaxFaxColumns.
CitEncoder* CitEncInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, const CcittParams& params);

// Adds a byte to the current row, and codes the row when it is complete. Answers 0.
int CitEncIn(CitEncoder* codec, int byte);

// Drops an incomplete row, writes the end marks and frees the encoder.
void CitEncEnd(CitEncoder* codec);

// Makes a decoder; null as for the encoder.
CitDecoder* CitDecInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, const CcittParams& params);

// Decodes eight bits and puts out the rows they complete. Answers 1 when the data had ended before or is bad.
int CitDecIn(CitDecoder* codec, int byte);

// Whether the data has ended, so that the next byte of the input is no longer the decoder's.
bool CitDecEnded(const CitDecoder* codec);

// Drops an incomplete row and frees the decoder.
void CitDecEnd(CitDecoder* codec);
