// The JPEG codec, which gives libjpeg the shape of the other codecs.
//
// libjpeg is C, so nothing may unwind through it. Each function here arms a resume point for the time of its call: an
// error of the library jumps there and becomes a result, and a trap of a callback is carried there and raised again.
// After either, the codec is fit only to be ended or aborted. A caller that hands a jump buffer to an Init function is
// resumed there in place of the result JPG_ERROR.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <optional>
#include <span>

#include "streams/codecs/codec.h"

constexpr int JPG_END = -1;
constexpr int JPG_ERROR = -2;

// An image of several scans is held whole, in memory or in a temporary file. All such images together get this much;
// one that does not fit is an error.
constexpr uint64_t kMaxJpegCoefficientBytes = uint64_t{256} << 20;

struct JpgEncoder;
struct JpgDecoder;

// Makes an encoder for samples of 1 (grey), 2, 3 (RGB) or 4 (CMYK) components; null without memory or for a size that
// JPEG cannot hold.
JpgEncoder* JpgEncInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, const std::jmp_buf* on_error,
                       int width, int height, int components);

// Adds a sample byte. Answers 0 or JPG_ERROR.
int JpgEncIn(JpgEncoder* codec, int byte);

// Finishes the image if it got all its rows, and frees the encoder.
void JpgEncEnd(JpgEncoder* codec);

// Frees an encoder, if there is one, without finishing.
void JpgEncAbort(JpgEncoder* codec);

// Makes a decoder, or answers null. Nothing is read yet.
JpgDecoder* JpgDecInit(CodecGet get, void* arg, CodecAlloc alloc, CodecFree free, const std::jmp_buf* on_error);

// The next sample byte, JPG_END after the last row, or JPG_ERROR. With the last row the input is read up to its
// end-of-image marker, and never further.
int JpgDecGet(JpgDecoder* codec);

// What JpgDecGet would answer up to the end of a row, valid until the next call: no bytes for JPG_END, and nothing for
// JPG_ERROR.
std::optional<std::span<const uint8_t>> JpgDecGetRow(JpgDecoder* codec);

// Frees the decoder. What it has not read of its input stays unread.
void JpgDecEnd(JpgDecoder* codec);

// Frees a decoder, if there is one, that has failed.
void JpgDecAbort(JpgDecoder* codec);
