// The cipher of Type 1 fonts. `eexec` sections and charstrings differ only in the key that they start with.
#pragma once

#include <cstdint>

constexpr uint16_t kEexecKey = 55665;
constexpr uint16_t kCharstringKey = 4330;

// Decrypts one byte, and moves the key on to the next.
constexpr uint8_t decrypt(uint8_t cipher, uint16_t& key) {
  constexpr uint32_t kFactor = 52845;
  constexpr uint32_t kIncrement = 22719;
  const auto plain = static_cast<uint8_t>(cipher ^ key >> 8);
  key = static_cast<uint16_t>((cipher + key) * kFactor + kIncrement);
  return plain;
}
