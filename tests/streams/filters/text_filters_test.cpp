/*
 * Runs stream filters over strings in memory and compares both what they deliver and what they
 * leave in their source. decode pulls text through a filter and joins its output, a bar and the
 * unread rest into one string, which expect_decoding checks for several window and read sizes.
 * encode pushes data the other way and closes the filter, so round trips can feed its result back
 * to expect_decoding. The last tests check the memory stream itself and the standard stream.
 */
#include "streams/filters/text_filters.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "base/trap.h"
#include "streams/memory_stream.h"
#include "tests/support/chunked_stream.h"
#include "tests/support/encryption.h"

namespace {

using namespace std::string_literals;
using MakeFilter = std::function<Ref<FFs>(FFs*, uint32_t)>;

MakeFilter run_length(int record_size = 0) {
  return [=](FFs* below, uint32_t mode) { return FFSRLC_New(below, record_size, mode); };
}

// The closure owns its copy of the end string, so the bytes handed to the filter exist for as long
// as the MakeFilter does.
MakeFilter sub_file(int count, std::string end) {
  return [=](FFs* below, uint32_t mode) { return FFSSUB_New(below, count, as_bytes(end), mode); };
}

Ref<FFs> eexec(FFs* below, uint32_t) { return FFSEEXEC_New(below); }

// Shrinks the text to the count that ffsRead reports, so an empty result means that nothing came.
std::string read_some(FFs& stream, int count) {
  std::string text(count, 0);
  text.resize(stream.ffsRead(reinterpret_cast<uint8_t*>(text.data()), count));
  return text;
}

// What the filter gives and, behind a bar, what it leaves in its source; or "bad data".
std::string decode(const MakeFilter& make, const std::string& text, size_t chunk, int block) {
  return trap_guard("bad data"s, [&] {
    const auto source = FFS_New<ChunkedSource>(text, chunk);
    const Ref<FFs> filter = make(source.get(), FFS_READ);
    if (!filter) return "refused"s;
    std::string data = block == 0 ? rest_of(*filter) : "";
    // With block 0 the line above has drained the filter, and a read of no bytes ends this loop at
    // once.
    for (std::string part; !(part = read_some(*filter, block)).empty();) data += part;
    EXPECT_EQ(filter->ffsPeek(), FFS_EOF);
    return data + "|" + rest_of(*source);
  });
}

void expect_decoding(const MakeFilter& make, std::initializer_list<std::pair<std::string, std::string>> cases) {
  for (const auto& [text, expected] : cases) {
    // Windows of one byte put a seam between all neighbours, while 4096 holds a short case in a
    // single window.
    for (const size_t chunk : {1, 3, 7, 4096}) {
      for (const int block : {0, 1, 5, 999}) {
        // A mismatch leaves this function only, which spares the other sizes; the calling test
        // goes on.
        ASSERT_EQ(decode(make, text, chunk, block), expected) << text << " in " << chunk << " by " << block;
      }
    }
  }
}

std::string encode(const MakeFilter& make, const std::string& data) {
  const auto target = FFS_New<StringTarget>();
  const Ref<FFs> filter = make(target.get(), FFS_WRITE);
  for (const char byte : data) EXPECT_TRUE(filter->ffsPutc(byte));
  // The last partial group and the end marker may come out only now, so the target's text is
  // complete after this call.
  EXPECT_TRUE(filter->finish());
  return target->text;
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  while (times-- > 0) all += text;
  return all;
}

// Runs of all lengths, many of them zeros.
std::string mixed_data() {
  std::minstd_rand random;
  std::string data;
  // random() % 9 / 7 is 1 for 7 and 8 and otherwise 0, so runs are 6 bytes or 1 long. Those of 200
  // exceed the 128 bytes that one run-length record can hold.
  for (int i = 0; i < 600; ++i) data.append(i % 97 == 0 ? 200 : 1 + random() % 9 / 7 * 5, i % 5 ? random() : 0);
  return data;
}

// White space and the zero byte are skipped. An odd digit before the marker gets a low digit of 0,
// so "414>" ends in 0x40, '@'. Without a marker the odd digit is dropped.
TEST(TextFilters, DecodeHex) {
  expect_decoding(FFSHEX_New, {
                                  {"4 1\n6a6B\0 >x"s, "Ajk|x"},
                                  {"414>41", "A@|41"},
                                  {"414", "A|"},
                                  {"414G>", "bad data"},
                              });
}

// A last group of n digits gives n - 1 bytes, so "DZ" gives one and a lone "D" none. The letter z
// means four zero bytes and is valid only between groups. Unlike hex, text without its end marker
// is an error.
TEST(TextFilters, DecodeAscii85) {
  expect_decoding(FFS85_New, {
                                 {"87cURD]i,\"Ebo80~>x", "Hello World!|x"},
                                 {"87c\nUR z DZ~>x", "Hell\0\0\0\0o|x"s},
                                 {"87cURD~>x", "Hell|x"},
                                 {"~>x", "|x"},
                                 {"87zUR~>", "bad data"},
                                 {"87cUv~>", "bad data"},
                                 {"87cUR", "bad data"},
                                 {"87c\nUR D]i\r\n,\"E\tbo8 0~>x", "Hello World!|x"},
                                 {"87cU\nRz~>x", "Hell\0\0\0\0|x"s},
                                 {"87\nzUR~>", "bad data"},
                                 {"87c\nUv~>", "bad data"},
                                 {"87c\nU", "bad data"},
                             });
}

// Lines of most documents are no multiple of a group long.
TEST(TextFilters, DecodeAscii85GroupsAcrossLineBreaks) {
  std::string data = mixed_data();
  std::string text;
  for (const char digit : encode(FFS85_New, data)) {
    if (digit == '\n') continue;
    text += digit;
    // Each line holds 76 digits, 15 groups of five and one more, so the break falls at a different
    // place in the groups from line to line.
    if (text.size() % 77 == 76) text += '\n';
  }
  expect_decoding(FFS85_New, {{text + "x", data + "|x"}});
}

// Reading exactly as many bytes as the data holds must already take the marker, because a reader
// that knows its length never asks for the end.
TEST(TextFilters, TakeTheAscii85MarkerWithTheLastGroupAndNoGroupTooMany) {
  for (const size_t chunk : {1, 6, 99}) {
    const auto source = FFS_New<ChunkedSource>("87cURD]i,\"z \n~>next", chunk);
    const Ref<FFs> filter = FFS85_New(source.get(), FFS_READ);
    EXPECT_EQ(read_some(*filter, 4), "Hell");
    // Only the first group was needed, so the second is still in the source.
    EXPECT_EQ(source->ffsPeek(), 'D');
    EXPECT_EQ(read_some(*filter, 8), "o Wo\0\0\0\0"s);
    EXPECT_EQ(rest_of(*source), "next");
  }
}

// A length byte below 128 copies that many bytes plus one; one above 128 repeats the next byte 257
// minus length times, so \376 (254) gives three. The byte 128 ends the data, and a source that
// stops without it is an error even after a whole run.
TEST(TextFilters, DecodeRuns) {
  expect_decoding(run_length(), {
                                    {"\2abc\376x\200y", "abcxxx|y"},
                                    {"\201x\200", std::string(128, 'x') + "|"},
                                    {"\2ab", "bad data"},
                                    {"\376", "bad data"},
                                    {"\376x", "bad data"},
                                });
}

// With count 0 the end string is taken from the source but not delivered; with a higher count that
// many occurrences pass through. Matches don't overlap: "aaa" holds "aa" once. A partial match at
// the end of the source is plain data.
TEST(TextFilters, CutOutASubFile) {
  expect_decoding(sub_file(0, "%%EOF"), {{"ab%%EOFcd", "ab|cd"}, {"a%%%EOFb", "a%|b"}, {"%%Ex%%EO", "%%Ex%%EO|"}});
  expect_decoding(sub_file(1, "%%EOF"), {{"ab%%EOFcd", "ab%%EOF|cd"}});
  expect_decoding(sub_file(2, "aa"), {{"xaaayaaz", "xaaayaa|z"}});
  // The match from the third letter fails at its eighth, and the real one begins inside it, so the
  // filter may not restart behind the failed match.
  expect_decoding(sub_file(0, "abacabad"), {{"ababacabacabad!", "ababac|!"}});
  expect_decoding(sub_file(0, "x"), {{"abxc", "ab|c"}});
  expect_decoding(sub_file(3, ""), {{"abcd", "abc|d"}, {"ab", "ab|"}});
  expect_decoding(sub_file(0, ""), {{"abcd", "|abcd"}});
}

TEST(TextFilters, DecryptBothFormsOfEexec) {
  const std::string plain = mixed_data(), binary = eexec_section(plain);
  std::string hex = encode(FFSHEX_New, binary);
  // Drops the '>' of the hex encoder, which is no part of an eexec section.
  hex.pop_back();
  // Zeros must also occur inside the data, or the cases couldn't show that the filter tells them
  // from the closing ones.
  ASSERT_NE(binary.find('0'), binary.npos);
  ASSERT_NE(hex.find("00"), hex.npos);
  expect_decoding(eexec, {
                             {"\r\n" + binary + "000000000 end", plain + "|0 end"},
                             {hex + "\n0000 0000 end", plain + "| end"},
                             {"D9D66F633B846A98", "dup |"},
                             {"D9D66F6", "refused"},
                             {" xyz", "refused"},
                         });
}

// Lines break after 78 hex digits or 70 Ascii85 digits, and only when more data follows. A z
// replaces a full group of zeros, but two zero bytes become "!!!".
TEST(TextFilters, EncodeInTheirOwnLayout) {
  EXPECT_EQ(encode(FFSHEX_New, std::string(40, '\xAB')), repeated("AB", 39) + "\nAB>");
  EXPECT_EQ(encode(FFS85_New, "Hell\0\0\0\0\xFF"s), "87cURzrr~>");
  EXPECT_EQ(encode(FFS85_New, "\0\0"s), "!!!~>");
  EXPECT_EQ(encode(FFS85_New, repeated("Hell", 15)), repeated("87cUR", 14) + "\n87cUR~>");
  EXPECT_EQ(encode(run_length(), "AAAAB"), "\375A\0B\200"s);
  EXPECT_EQ(encode(run_length(), "ABCCC"), "\1AB\376C\200");
  EXPECT_EQ(encode(run_length(), ""), "\200");
  EXPECT_EQ(encode(run_length(3), "AAAAAA"), "\376A\376A\200");
  EXPECT_EQ(encode(sub_file(0, ""), "a\0\377"s), "a\0\377"s);
}

TEST(TextFilters, DecodeWhatTheyEncode) {
  std::string data = mixed_data();
  // 300 values wrap past 255, so each byte value occurs.
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i);
  for (const MakeFilter& make : {MakeFilter(FFSHEX_New), MakeFilter(FFS85_New), run_length(), run_length(50)}) {
    expect_decoding(make, {{encode(make, data) + "x", data + "|x"}});
  }
}

TEST(TextFilters, ReportAFullTargetByTheTimeTheyClose) {
  for (const MakeFilter& make : {MakeFilter(FFSHEX_New), MakeFilter(FFS85_New), run_length()}) {
    const Ref<FFs> filter = make(FFS_New<StringTarget>(3).get(), FFS_WRITE);
    // The result is ignored because a filter may still hold the bytes back; finish has to report
    // the loss.
    filter->ffsWrite(as_bytes("abcdef").data(), 6);
    EXPECT_FALSE(filter->finish());
  }
}

TEST(MemoryStream, ReadsInPlaceAndKnowsItsPosition) {
  uint8_t text[] = {'a', 'b', 'c'};
  const Ref<FFs> stream = FFSBUF_New(text);
  EXPECT_EQ(stream->ffsGetc(), 'a');
  text[1] = 'X';
  EXPECT_EQ(stream->ffsPeek(), 'X');
  EXPECT_EQ(FFSBUF_BufferInfo(*stream).position, 1u);
  EXPECT_EQ(stream->borrowed_memory(), text);

  // The callback captures nothing, so it reaches the list through static storage, which must be
  // cleared in case the test is repeated.
  static std::vector<int> percents;
  percents.clear();
  FFSBUF_SetProgress(stream.get(), [](int percent) { return percents.push_back(percent), 0; });
  EXPECT_EQ(rest_of(*stream), "Xc");
  EXPECT_EQ(percents, (std::vector{33, 66, 100}));
}

TEST(MemoryStream, CollectsOutputWhileTheStandardStreamTakesNone) {
  const std::string text = mixed_data();
  const Ref<FFs> stream = Ref<FFs>::adopt(FFSBUF_NewOut());
  EXPECT_EQ(stream->ffsWrite(as_bytes(text).data(), text.size()), std::ssize(text));
  const BufferInfo info = FFSBUF_BufferInfo(*stream);
  EXPECT_EQ(as_text({info.data, info.size}), text);
  EXPECT_EQ(FFSSTD_New()->ffsWrite(info.data, 5), 0);
  EXPECT_EQ(FFSSTD_New()->ffsPeek(), FFS_EOF);
}

}  // namespace
