#include "interp/data_lines.h"

#include <algorithm>
#include <charconv>

#include "runtime/text.h"

namespace {

constexpr int kLongestLine = 256;
constexpr std::string_view kBlanks = " \t";

}  // namespace

std::optional<std::string> psldline(FFs& stream) {
  if (stream.ffsPeek() == FFS_EOF) return std::nullopt;
  uint8_t line[kLongestLine];
  const size_t length = stream.ffsReadUntil(line, kLongestLine, "\n\r", 2, nullptr);
  while (is_line_end(stream.ffsPeek())) stream.ffsSkip();
  return std::string(as_text({line, length}));
}

std::string_view take_field(std::string_view* line) {
  line->remove_prefix(std::min(line->find_first_not_of(kBlanks), line->size()));
  const std::string_view field = line->substr(0, line->find_first_of(kBlanks));
  line->remove_prefix(field.size());
  return field;
}

int32_t leading_integer(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  int32_t value = 0;
  std::from_chars(field.data(), field.data() + field.size(), value);
  return value;
}
