// The digits of the hexadecimal and base-85 encodings, which the filters share with the scanner.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/numeric.h"
#include "runtime/text.h"

// The value of each byte as a hexadecimal digit, 255 where it is none.
inline constexpr auto kHexValues = [] {
  std::array<uint8_t, 256> values;
  for (int byte = 0; byte < 256; ++byte) values[byte] = static_cast<uint8_t>(hex_digit_value(byte));
  return values;
}();

constexpr bool is_hex_digit(uint8_t byte) { return kHexValues[byte] < 16; }

// The white space of the language, which both encodings allow anywhere.
constexpr bool is_white_space(int byte) {
  return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t' || byte == '\f' || byte == 0;
}

constexpr int kBase85Digits = 5;  // of a group
constexpr int kBase85Bytes = 4;   // that they stand for
constexpr uint32_t kBase85 = 85;
constexpr uint32_t kBase85Zero = '!';

constexpr bool is_base85_digit(int byte) { return static_cast<uint32_t>(byte) - kBase85Zero < kBase85; }

// Stores the four bytes of a group of which `count` digit values are given, and answers how many of them are data.
constexpr int PSCAN_DecodeBase85Group(const uint8_t* digits, int count, uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 0; i < kBase85Digits; ++i) value = value * kBase85 + (i < count ? digits[i] : kBase85 - 1);
  store_unsigned(bytes, kBase85Bytes, ByteOrder::kHighFirst, value);
  return count > 0 ? count - 1 : 0;
}
