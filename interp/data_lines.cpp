/*
 * Cuts a stream into lines and a line into fields, leniently: missing or malformed input gives an
 * empty field or 0, not an error.
 */
#include "interp/data_lines.h"

#include <array>
#include <charconv>

#include "runtime/text.h"

namespace {

constexpr int kLongestLine = 256;
constexpr uint8_t kLineEnd = 1;

constexpr std::array<uint8_t, 256> kLineEnds = [] {
  std::array<uint8_t, 256> classes{};
  classes['\n'] = classes['\r'] = kLineEnd;
  return classes;
}();

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string> psldline(FFs& stream) {
  // Tested first, so that an empty first line gives an empty string and not the end.
  if (stream.ffsPeek() == FFS_EOF) return std::nullopt;
  uint8_t line[kLongestLine];
  const size_t length = stream.ffsReadRun(line, kLongestLine, kLineEnds.data(), kLineEnd);
  while (is_line_end(stream.ffsPeek())) stream.ffsSkip();
  return std::string(as_text({line, length}));
}

std::string_view take_field(std::string_view* line) {
  size_t start = 0;
  while (start < line->size() && is_blank((*line)[start])) ++start;
  size_t end = start;
  while (end < line->size() && !is_blank((*line)[end])) ++end;
  const std::string_view field = line->substr(start, end - start);
  // The separator stays in the rest; the next call skips it.
  line->remove_prefix(end);
  return field;
}

int32_t leading_integer(std::string_view field) {
  // from_chars accepts a minus but no plus.
  if (field.starts_with('+')) field.remove_prefix(1);
  int32_t value = 0;
  // "12pt" gives 12; without digits, or out of range, value stays 0.
  std::from_chars(field.data(), field.data() + field.size(), value);
  return value;
}
