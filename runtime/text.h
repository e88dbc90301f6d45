// Characters and texts. Everything here knows ASCII only, so that no result depends on the host's locale. The
// character tests take any int, a stream's -1 included.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/export.h"

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_line_end(int c) { return c == '\r' || c == '\n'; }

constexpr char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of a digit in a base up to 36, with letters of either case; -1 for any other character.
constexpr int digit_value(int c, int base = 10) {
  const int value = is_digit(c) ? c - '0' : is_upper(c) ? c - 'A' + 10 : is_lower(c) ? c - 'a' + 10 : base;
  return value < base ? value : -1;
}
constexpr int hex_digit_value(int c) { return digit_value(c, 16); }

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return to_upper(x) == to_upper(y); });
}

// A C text that may be null, which counts as empty.
constexpr std::string_view text_or_empty(const char* text) { return text ? text : std::string_view(); }

// Takes the next token off `rest`, with the delimiters before it and the one that ends it. Empty when there is none.
std::string_view take_token(std::string_view& rest, std::string_view delimiters);

// The number that the leading digits of a text spell, 0 without any. It wraps in 32 bits.
uint32_t leading_number(std::string_view text, int base);

// Takes a leading '+' or '-' off a text, and answers whether it was '-'.
bool take_sign(std::string_view& text);

// Stores as much of a text as fits, and a NUL. Answers the characters stored.
size_t store_cut(std::span<char> field, std::string_view text);

// Stores a text and its NUL. One that does not fit is refused, and the field stays as it was.
[[nodiscard]] bool store_whole(std::span<char> field, std::string_view text);

// Change the case of a text in place, and answer it. strlwr is another name for strlower.
VEK_EXPORT char* strupr(char* text);
VEK_EXPORT char* strlower(char* text);
VEK_EXPORT char* strlwr(char* text);

// Compare without regard to case. Unlike the C library's comparisons, they are positive when `a` sorts first.
VEK_EXPORT int stricmp(const char* a, const char* b);
VEK_EXPORT int strnicmp(const char* a, const char* b, size_t limit);

// The absolute value.
VEK_EXPORT double dabs(double value);
