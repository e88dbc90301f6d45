/*
 * Checks the fax filter in both directions against libtiff's output, bit strings written out by
 * hand and its own code. The comparisons go through encode() and decode(), which put a filter on
 * top of an in-memory stream. decode() also returns what the filter left in the source, so a test
 * sees both the rows and the byte at which decoding stopped. Rows are packed one bit per pixel and
 * start on a new byte; a 0 bit is black unless black_is_1 is set.
 */
#include <climits>

#include "streams/filters/ccitt_filter.h"
#include "tests/streams/codecs/codec_support.h"

namespace {

const std::string kEol = "000000000001 ";

std::string repeated(const std::string& text, int count) {
  std::string all;
  while (count--) all += text;
  return all;
}

// params is a copy because FFSCCITT_New can write into the struct it is given, as when it turns 0
// columns into 1728. The text is taken after finish(), which adds the end marks.
std::string encode(const std::string& rows, CcittParams params) {
  const Ref<StringTarget> target = FFS_New<StringTarget>();
  const Ref<FFs> filter = FFSCCITT_New(target.get(), params, FFS_WRITE);
  EXPECT_EQ(filter->ffsWrite(as_bytes(rows).data(), rows.size()), std::ssize(rows));
  EXPECT_TRUE(filter->finish());
  return target->text;
}

// The rows, a bar, and what is left in the source.
std::string decode(const std::string& code, CcittParams params, size_t chunk = 4096) {
  const Ref<FFs> source = FFS_New<ChunkedSource>(code, chunk);
  const Ref<FFs> filter = FFSCCITT_New(source.get(), params, FFS_READ);
  const std::string rows = rest_of(*filter);
  return rows + "|" + rest_of(*source);
}

// With 1 for black: every run code of both colours, every mode, and rows of noise.
constexpr int kChartColumns = 5400;
std::string chart() {
  std::string rows;
  const auto add_row = [&](int white, int black) {
    rows +=
        from_bits(std::string(white, '0') + std::string(black, '1') + std::string(kChartColumns - white - black, '0'));
  };
  // White runs 0 to 63 and black runs 1 to 64 come first, then the multiples of 64. The longest of
  // those rows has 2688 white and 2689 black pixels, 5377 in all; beyond kChartColumns the count
  // of trailing zeros in add_row would turn negative.
  for (int run = 0; run < 64; ++run) add_row(run, run + 1);
  for (int run = 64; run < 2700; run += 64) add_row(run, run + 1);
  // Against the row above, the black run starts at +3 (9 to 12), then -2, -1, -3 and +2, which are
  // vertical modes. For the step from 8 to 40, the old run ends at 17, before the new one starts,
  // which calls for pass mode.
  for (const int white : {9, 12, 10, 9, 6, 8, 40}) add_row(white, 9);
  add_row(0, kChartColumns);
  return rows + random_bytes(4 * kChartColumns / 8);
}

TEST(Fax, AgreesWithLibtiff) {
  const std::string rows = chart();
  const std::string image = netpbm("P4", kChartColumns, rows.size() * 8 / kChartColumns, rows);
  const struct {
    const char* compression;
    int k;
  } kinds[] = {{"g3:1d", 0}, {"g3:2d", 2}, {"g4", -1}};
  for (const auto& [compression, k] : kinds) {
    const std::string code = tiff_strip(compression, image);
    const CcittParams params{
        .k = k, .end_of_line = k >= 0, .columns = kChartColumns, .end_of_block = k < 0, .black_is_1 = true};
    EXPECT_TRUE(encode(rows, params) == code) << compression;
    for (const size_t chunk : {1, 7, 4096}) EXPECT_TRUE(decode(code, params, chunk) == rows + "|") << compression;
  }
}

TEST(Fax, TakesFillBitsBeforeAlignedEndsOfLine) {
  const std::string rows = random_bytes(40 * 3);
  for (const int k : {0, 2}) {
    const std::string code = tiff_strip(k ? "g3:2d:fill" : "g3:1d:fill", netpbm("P4", 24, 40, rows));
    const CcittParams params{
        .k = k, .end_of_line = true, .encoded_byte_align = true, .columns = 24, .black_is_1 = true};
    EXPECT_EQ(decode(code, params), rows + "|") << k;
  }
}

TEST(Fax, ReadsItsOwnCodeAndStopsBehindTheEndMarks) {
  for (const int k : {-1, 0, 1, 2, 5}) {
    for (int flags = 0; flags < 8; ++flags) {
      for (const int columns : {8, 200}) {
        const CcittParams params{.uncompressed = (flags & 1) != 0,
                                 .k = k,
                                 .end_of_line = (flags & 2) != 0,
                                 .encoded_byte_align = (flags & 4) != 0,
                                 .columns = columns};
        for (int count = 0; count < 12; ++count) {  // moves the end marks through all positions in a byte
          const std::string rows = random_bytes(count * columns / 8);
          // encode() fills up the last byte, so "next" starts on the byte after the end marks.
          // With count 0 there are no rows at all.
          ASSERT_EQ(decode(encode(rows, params) + "next", params), rows + "|next") << k << " " << flags << " " << count;
        }
      }
    }
  }
}

TEST(Fax, WritesTheseBits) {
  const std::string stripes(8, '\x55');
  // White 8 is 10011. In the 5120-column case the row is all black, so it opens with a white run
  // of 0, repeats the code for 2560 and closes with black 0. Three columns use just the top bits
  // of 0xF8. Half a row writes nothing, yet finish() succeeds. The stripes are 31 pairs of 01, and
  // the exit code carries the 63rd pixel.
  const struct {
    std::string rows;
    CcittParams params;
    std::string bits;
  } cases[] = {
      {"\xFF", {.columns = 8}, "10011" + repeated(kEol, 6)},
      {"\xFF\xFF",
       {.k = 2, .end_of_line = true, .columns = 8},
       kEol + "1 10011" + kEol + "0 1" + repeated(kEol + "1", 6)},
      {"\xFF\xFF", {.k = -1, .encoded_byte_align = true, .columns = 8}, "10000000 10000000" + repeated(kEol, 2)},
      {std::string(640, 0), {.columns = 5120, .end_of_block = false}, "00110101 000000011111 000000011111 0000110111"},
      {"\xF8", {.columns = 3, .end_of_block = false}, "1000"},
      {"\xFF", {.columns = 16, .end_of_block = false}, ""},
      {stripes,
       {.uncompressed = true, .k = -1, .columns = 63, .end_of_block = false},
       "0000001111" + repeated("01", 31) + "00000001 1"},
  };
  for (const auto& [rows, params, bits] : cases) EXPECT_EQ(encode(rows, params), from_bits(bits)) << bits;
}

TEST(Fax, ReadsTheseBits) {
  // Bad code ends the data, and an unfinished row is dropped. In the a1 < a0 case the first row is
  // white 1, black 1, white 6, or 0xBF; the next code then puts a change 3 to the left of column
  // 1. A run beyond the row is cut: white 1 and black 5122 give 0x80. Exit in mid-row gives 010,
  // then black 2 and white 3, or 0x47. The last two cases show that rows is a limit only without
  // end_of_block.
  const struct {
    std::string bits;
    CcittParams params;
    std::string result;
  } cases[] = {
      {"11111111", {.k = -1, .columns = 8}, std::string(8, '\xFF') + "|"},
      {"10011 1011", {.columns = 8}, "\xFF|"},                                        // half a row
      {"10011 000000000000 0000000 01000001", {.columns = 8}, "\xFF|A"},              // no code
      {"1 001" + kEol + "01000001", {.k = -1, .columns = 8}, "\xFF|A"},               // an end of line inside a pair
      {"001 000111 010 1 0000010 1111 01000001", {.k = -1, .columns = 8}, "\xBF|A"},  // a1 < a0
      {"000111 000000011111 000000011111 11", {.columns = 8}, "\x80|"},               // beyond the row
      {"0000001111 01 00000001 0 001 11 1000", {.k = -1, .columns = 8}, "\x47|"},     // exit in mid-row
      {"11000000 01000001", {.k = -1, .columns = 8, .rows = 2, .end_of_block = false}, "\xFF\xFF|A"},
      {"111" + repeated(kEol, 2), {.k = -1, .columns = 8, .rows = 2}, "\xFF\xFF\xFF|"},
  };
  for (const auto& [bits, params, result] : cases) EXPECT_EQ(decode(from_bits(bits), params), result) << bits;
}

TEST(Fax, ClosingADecoderSkipsItsData) {
  CcittParams params{.k = -1, .columns = 0};
  const Ref<FFs> source = FFS_New<ChunkedSource>(from_bits(repeated("1", 99) + kEol + kEol) + "next");
  // The filter is a temporary and closes at the end of this statement, having served one byte of
  // 99 rows of 216 bytes. Closing must read on through both end marks for "next" to be what
  // remains.
  EXPECT_EQ(FFSCCITT_New(source.get(), params, FFS_READ)->ffsGetc(), 0xFF);
  EXPECT_EQ(rest_of(*source), "next");
  EXPECT_EQ(params.columns, 1728);
}

TEST(Fax, ReportsWhatCannotBeDone) {
  const Ref<FFs> full = FFS_New<StringTarget>(3);
  for (const int columns : {-1, kMaxFaxColumns + 1, INT_MAX}) {
    CcittParams params{.columns = columns};
    EXPECT_FALSE(FFSCCITT_New(full.get(), params, FFS_READ));
    EXPECT_FALSE(FFSCCITT_New(full.get(), params, FFS_WRITE));
  }
  CcittParams params;
  // Even without rows the encoder writes six ends of line, 72 bits or 9 bytes, too many for this
  // target.
  EXPECT_FALSE(FFSCCITT_New(full.get(), params, FFS_WRITE)->finish());

  std::string output;
  CitEncEnd(make_after_failures([&](auto alloc) { return CitEncInit(append_byte, &output, alloc, std::free, {}); }));
  CitDecEnd(make_after_failures([&](auto alloc) { return CitDecInit(append_byte, &output, alloc, std::free, {}); }));
}

}  // namespace
