// Whole texts through the encoders, for seeds and for round trips.
#pragma once

#include <cstdlib>
#include <string>

#include "streams/codecs/lzw.h"
#include "tests/fuzz/decoder_choices.h"
#include "tests/support/chunked_stream.h"

// A put callback whose argument is a std::string.
inline void append_to_text(int byte, void* text, void*) { *static_cast<std::string*>(text) += static_cast<char>(byte); }

// A kind without an encoder leaves the text as it is.
inline std::string encoded(const DecoderChoices& choices, std::string_view text) {
  const Ref<StringTarget> target = FFS_New<StringTarget>();
  if (choices.chosen_kind() == DecoderChoices::kLzw) {
    ActCodec* const codec = ActEncInit(append_to_text, &target->text, std::malloc, std::free, choices.lzw_bits(),
                                       DecoderChoices::kLzwClear, DecoderChoices::kLzwEnd);
    for (const uint8_t byte : text) ActEncIn(codec, byte);
    ActEncEnd(codec);
  } else if (const Ref<FFs> encoder = choices.filter(target.get(), FFS_WRITE)) {
    encoder->ffsWrite(as_bytes(text).data(), static_cast<int>(text.size()));
    encoder->finish();
  } else {
    return std::string(text);
  }
  return target->text;
}
