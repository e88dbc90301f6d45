// The rules by which a document's structuring comments are read, shared by the filter's probe of its input and a host
// that reads the same comments, so that the two never disagree about what a document declares.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "runtime/text.h"

// A comment line holds at most this many bytes; the rest of a longer line is read as the next one.
constexpr size_t kLongestCommentLine = 255;

// What parts the values of a comment.
constexpr std::string_view kCommentSeparators = " \t";

// Whether a comment's values defer it to the end of the document, as "(atend)" does.
inline bool defers_to_end(std::string_view values) {
  constexpr std::string_view kMarker = "ATEND";
  const std::string_view token = take_token(values, kCommentSeparators);
  const size_t start = token.find_first_of("Aa");
  return start != token.npos && equal_ignoring_case(token.substr(start, kMarker.size()), kMarker);
}

// The count that a comment's first value gives, if it is all digits. A number beyond the range is the largest count.
inline std::optional<int32_t> parse_count(std::string_view values) {
  const std::string_view token = take_token(values, kCommentSeparators);
  if (token.empty() || !std::ranges::all_of(token, is_digit)) return std::nullopt;
  int32_t count = std::numeric_limits<int32_t>::max();  // stays for a number beyond the range
  std::from_chars(token.data(), token.data() + token.size(), count);
  return count;
}
