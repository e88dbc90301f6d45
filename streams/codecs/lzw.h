// The LZW codec, with codes that start nine bits wide and widen one code early, as in TIFF.
//
// It is offered to code outside the filter; no PostScript filter is built on it. Its put callback must not trap.
#pragma once

#include "runtime/export.h"
#include "streams/codecs/codec.h"

struct ActCodec;

// What ActDecIn answers, besides 0 for "more, please".
constexpr int ACT_END = 1;
constexpr int ACT_BADDATA = -1;

// Makes an encoder and writes the clear code. Answers null without memory, and unless `maxbits` is 9 to 16 and the two
// special codes differ and lie in 256..508.
VEK_EXPORT ActCodec* ActEncInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, int maxbits, int clear_code,
                                int eod_code);

// Adds a byte. Answers 0: all storage was taken at the start.
VEK_EXPORT int ActEncIn(ActCodec* codec, int byte);

// Writes the pending code and the end code, and frees the encoder.
VEK_EXPORT void ActEncEnd(ActCodec* codec);

// Makes a decoder; null as for the encoder.
VEK_EXPORT ActCodec* ActDecInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, int maxbits, int clear_code,
                                int eod_code);

// Adds a byte of coded input. Answers ACT_END from the end code on, and ACT_BADDATA from a code on that names nothing.
// A full dictionary stays as it is until a clear code comes.
VEK_EXPORT int ActDecIn(ActCodec* codec, int byte);

// Frees the decoder.
VEK_EXPORT void ActDecEnd(ActCodec* codec);
