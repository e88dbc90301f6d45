/*
 * Runs the LZW codec through its callback interface, one byte at a time, and compares it with
 * libtiff and with codes written out by hand. decode() keeps the answer to the last byte it fed
 * in, so a test can append bytes after the end code and see that they change neither the text nor
 * the answer.
 */
#include "streams/codecs/lzw.h"

#include "tests/streams/codecs/codec_support.h"

namespace {

constexpr int kClear = 256;
constexpr int kEod = 257;

std::string encode(const std::string& text, int maxbits = 12) {
  std::string code;
  ActCodec* const codec = ActEncInit(append_byte, &code, std::malloc, std::free, maxbits, kClear, kEod);
  for (const uint8_t byte : text) ActEncIn(codec, byte);
  ActEncEnd(codec);
  return code;
}

// The text, and the answer to the last byte.
using Decoded = std::pair<std::string, int>;

Decoded decode(const std::string& code, int maxbits = 12) {
  Decoded decoded;
  ActCodec* const codec = ActDecInit(append_byte, &decoded.first, std::malloc, std::free, maxbits, kClear, kEod);
  for (const uint8_t byte : code) decoded.second = ActDecIn(codec, byte);
  ActDecEnd(codec);
  return decoded;
}

TEST(Lzw, AgreesWithLibtiff) {
  const std::string text = std::string(3000, 'a') + random_bytes(3000, 1, 16);  // reaches twelve bits
  EXPECT_TRUE(encode(text) == tiff_strip("lzw", netpbm("P5", text.size(), 1, text)));
  const std::string longer = text + random_bytes(30000);  // clears the dictionary
  EXPECT_TRUE(decode(tiff_strip("lzw", netpbm("P5", longer.size(), 1, longer))) == Decoded(longer, ACT_END));
}

TEST(Lzw, FindsTheEndCodeWhereverTheWidthChanges) {
  for (const int maxbits : {9, 10, 16}) {
    // Entries start at 258, and random bytes take about one code each, so nine bits run out after
    // some 254 codes and ten after some 766. The lengths straddle both points, and the first range
    // begins with empty text.
    for (const size_t around : {8, 255, 770}) {
      for (size_t length = around - 8; length < around + 16; ++length) {
        const std::string text = random_bytes(length);
        ASSERT_EQ(decode(encode(text, maxbits) + "next", maxbits), Decoded(text, ACT_END)) << maxbits << " " << length;
      }
    }
  }
  EXPECT_EQ(encode(""), from_bits("100000000 100000001"));
}

TEST(Lzw, SurvivesBadCode) {
  EXPECT_EQ(decode(from_bits("100000000 100000010")), Decoded("", ACT_BADDATA));
  // After the code for A only 258 could be next in line, so 259 is bad, and the A behind it must
  // not be decoded.
  EXPECT_EQ(decode(from_bits("001000001 100000011 001000001")), Decoded("A", ACT_BADDATA));
  // 7200 bits make 800 nine-bit codes, more than the dictionary has room for.
  EXPECT_EQ(decode(std::string(900, 0), 9), Decoded(std::string(800, 0), 0));  // never cleared
}

TEST(Lzw, RefusesWhatItCannotDo) {
  std::string output;
  // Eight bits cannot hold code 256, 7 is also a byte value, and 4096 needs a thirteenth bit.
  for (const auto& [maxbits, clear, eod] : {std::tuple{8, 256, 257}, {31, 256, 257}, {12, 7, 257}, {12, 256, 4096}}) {
    EXPECT_EQ(ActEncInit(append_byte, &output, std::malloc, std::free, maxbits, clear, eod), nullptr);
  }
  ActEncEnd(make_after_failures(
      [&](auto alloc) { return ActEncInit(append_byte, &output, alloc, std::free, 12, 256, 257); }));
}

}  // namespace
