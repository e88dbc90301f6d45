// Encrypts as Type 1 fonts do. It shares no code with the decrypter, so that the two cannot agree on a mistake.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline std::string encrypted(std::string_view plain, uint16_t key) {
  std::string cipher;
  for (const uint8_t byte : plain) {
    cipher += static_cast<char>(byte ^ key >> 8);
    key = static_cast<uint16_t>((static_cast<uint8_t>(cipher.back()) + key) * 52845u + 22719);
  }
  return cipher;
}

// An `eexec` section in its binary form.
inline std::string eexec_section(const std::string& program) { return encrypted("lead" + program, 55665); }

inline std::string hex_digits(std::string_view bytes) {
  std::string digits;
  for (const uint8_t byte : bytes) digits += {"0123456789abcdef"[byte / 16], "0123456789abcdef"[byte % 16]};
  return digits;
}
