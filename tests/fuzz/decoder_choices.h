// An input of the decoder fuzzer begins with these bytes, which say what to make of the rest.
#pragma once

#include <algorithm>

#include "streams/filters/ccitt_filter.h"
#include "streams/filters/dct_filter.h"
#include "streams/filters/text_filters.h"

struct DecoderChoices {
  enum Kind : uint8_t { kHex, kAscii85, kRunLength, kFax, kJpeg, kSubFile, kEexec, kLzw, kCompound, kPage, kKindCount };

  static constexpr uint8_t kRoundTrip = 128;  // of the flags: the rest is to be encoded first
  static constexpr int kLzwClear = 256;
  static constexpr int kLzwEnd = 257;

  uint8_t kind = 0;
  uint8_t chunk = 0;  // where the seams of the source and of the reads lie
  uint8_t flags = 0;
  uint8_t count = 0;  // the record size, the occurrences, K, the samples to a pixel, or the page
  uint8_t width = 0;
  uint8_t height = 0;

  Kind chosen_kind() const { return static_cast<Kind>(kind % kKindCount); }
  int lzw_bits() const { return 9 + count % 8; }

  CcittParams fax_params() const {
    return {.uncompressed = (flags & 1) != 0,
            .k = static_cast<int8_t>(count),
            .end_of_line = (flags & 2) != 0,
            .encoded_byte_align = (flags & 4) != 0,
            .columns = width * (flags & 32 ? 61 : 1),
            .rows = height,
            .end_of_block = (flags & 8) == 0,
            .black_is_1 = (flags & 16) != 0};
  }

  // Null for a kind that is no filter, and for parameters that the filter refuses.
  Ref<FFs> filter(FFs* below, uint32_t mode) const {
    CcittParams params = fax_params();
    switch (chosen_kind()) {
      case kHex: return FFSHEX_New(below, mode);
      case kAscii85: return FFS85_New(below, mode);
      case kRunLength: return FFSRLC_New(below, count, mode);
      case kFax: return FFSCCITT_New(below, params, mode);
      case kJpeg: return FFSJPEG_New(below, width, height, 1 + count % 4, mode);
      case kSubFile: return FFSSUB_New(below, count, as_bytes("aabaaab").first(width % 8), mode);
      case kEexec: return mode == FFS_READ ? FFSEEXEC_New(below) : nullptr;
      default: return nullptr;
    }
  }
};
