/*
 * Cuts small texts into lines and fields and compares a flat transcript of them with the expected
 * one. Each text is read in windows of 1, 3 and 4096 bytes, so a "\r\n" or a field split between
 * two windows must give the same result as one lying inside a single window.
 */
#include "interp/data_lines.h"

#include <gtest/gtest.h>

#include "tests/support/chunked_stream.h"

namespace {

// Every line of a text, its fields joined by '|', each line ended by ';'.
std::string fields_of(const std::string& text, size_t chunk) {
  ChunkedSource source(text, chunk);
  std::string seen;
  while (const auto line = psldline(source)) {
    std::string_view rest = *line;
    // An empty field ends the line, so runs of blanks must not produce one.
    for (std::string_view field = take_field(&rest); !field.empty(); field = take_field(&rest)) {
      seen += std::string(field) + "|";
    }
    seen += ";";
  }
  return seen;
}

TEST(DataLines, SplitsLinesAndFieldsAcrossEveryKindOfLineEnd) {
  // Longer than the 256 bytes one line holds, so it comes back as lines of 256 and 44.
  const std::string long_line(300, 'x');
  const struct {
    std::string text, seen;
  } cases[] = {
      {"0 abs\n1 add void\n", "0|abs|;1|add|void|;"},
      {"0 abs\r\n\r\n1\tadd \r2  aload", "0|abs|;1|add|;2|aload|;"},
      {" \t lead   trail \t\n\n\n", "lead|trail|;"},
      {"", ""},
      {long_line + "\nnext", std::string(256, 'x') + "|;" + std::string(44, 'x') + "|;next|;"},
  };
  for (const auto& [text, seen] : cases) {
    for (const size_t chunk : {1, 3, 4096})
      EXPECT_EQ(fields_of(text, chunk), seen) << text << " in windows of " << chunk;
  }
}

}  // namespace
