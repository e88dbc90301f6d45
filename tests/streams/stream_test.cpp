/*
 * Checks the reading and writing that streams share, using a source that serves small windows and
 * a target with limited room.
 */
#include "streams/stream.h"

#include <gtest/gtest.h>

#include "base/trap.h"
#include "tests/support/chunked_stream.h"

namespace {

// The delimiter stays in the stream and only its value is reported, as 200 rather than a negative
// char for \310. A full buffer reports FFS_EOF although bytes are left.
TEST(Stream, ReadsUpToADelimiter) {
  const struct {
    const char* text;
    int most, delimiter_count;
    const char* stored;
    int found;
    const char* rest;
  } cases[] = {
      {"ab\r\ncd", 9, 2, "ab", '\r', "\rcd"},
      {"ab\310", 9, -1, "ab", 200, "\310"},
      {"abc\n", 2, 2, "ab", FFS_EOF, "c\n"},
      {"a\nb", 9, 0, "a\nb", FFS_EOF, ""},
  };
  for (const size_t chunk : {1, 3, 99}) {
    for (const auto& test : cases) {
      const auto stream = FFS_New<ChunkedSource>(test.text, chunk);
      uint8_t buffer[9];
      int found;
      const size_t count = stream->ffsReadUntil(buffer, test.most, "\n\r", test.delimiter_count, &found);
      EXPECT_EQ(as_text({buffer, count}), test.stored);
      EXPECT_EQ(found, test.found);
      EXPECT_EQ(rest_of(*stream), test.rest);
    }
  }
}

TEST(Stream, TakesBackAnyNumberOfBytes) {
  const auto stream = FFS_New<ChunkedSource>("yz");
  EXPECT_EQ(stream->ffsPeek(), 'y');
  // The last byte put back is read first, hence the reversed letters. None of them was ever read
  // from this stream.
  for (const char letter : std::string("edcba")) stream->ffsUnread(letter);
  uint8_t buffer[9];
  const size_t count = stream->ffsRead(buffer, 9);
  EXPECT_EQ(as_text({buffer, count}), "abcdeyz");
}

TEST(Stream, ReportsShortWritesAndMissingOperations) {
  EXPECT_EQ(FFS_New<StringTarget>(2)->ffsWrite(as_bytes("abcde").data(), 5), 2);
  EXPECT_THROW(FFS_New<StringTarget>()->ffsPeek(), Trap);
  EXPECT_THROW(FFS_New<ChunkedSource>("")->ffsTell(), Trap);
}

}  // namespace
