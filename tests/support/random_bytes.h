// Data without a pattern, and the same in every run.
#pragma once

#include <random>
#include <string>

// Each byte is below `bound`.
inline std::string random_bytes(size_t count, unsigned seed = 1, unsigned bound = 256) {
  std::mt19937 dice(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(dice() % bound);
  return bytes;
}
