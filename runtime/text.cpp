#include "runtime/text.h"

#include <cstdint>
#include <cstring>

std::string_view take_token(std::string_view& rest, std::string_view delimiters) {
  rest.remove_prefix(std::min(rest.find_first_not_of(delimiters), rest.size()));
  const std::string_view token = rest.substr(0, rest.find_first_of(delimiters));
  rest.remove_prefix(std::min(token.size() + 1, rest.size()));
  return token;
}

uint32_t leading_number(std::string_view text, int base) {
  uint32_t number = 0;
  for (const char c : text) {
    const int digit = digit_value(c, base);
    if (digit < 0) break;
    number = number * base + digit;
  }
  return number;
}

bool take_sign(std::string_view& text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return negative;
}

size_t store_cut(std::span<char> field, std::string_view text) {
  if (field.empty()) return 0;
  const size_t length = std::min(text.size(), field.size() - 1);
  if (length > 0) std::memmove(field.data(), text.data(), length);
  field[length] = '\0';
  return length;
}

bool store_whole(std::span<char> field, std::string_view text) {
  if (text.size() >= field.size()) return false;
  store_cut(field, text);
  return true;
}

char* strupr(char* text) {
  std::transform(text, text + std::strlen(text), text, to_upper);
  return text;
}

char* strlower(char* text) {
  std::transform(text, text + std::strlen(text), text, to_lower);
  return text;
}

char* strlwr(char* text) { return strlower(text); }

int strnicmp(const char* a, const char* b, size_t limit) {
  for (size_t i = 0; i < limit; ++i) {
    const int difference = static_cast<int8_t>(to_upper(b[i])) - static_cast<int8_t>(to_upper(a[i]));
    if (difference != 0 || a[i] == '\0') return difference;
  }
  return 0;
}

int stricmp(const char* a, const char* b) { return strnicmp(a, b, SIZE_MAX); }

double dabs(double value) { return value > 0.0 ? value : -value; }
