// The elements of a binary object sequence, as both its reader and its writer know them.
#pragma once

#include <cstdint>

// An element is its type, a tag, a 16-bit length and a 32-bit value or offset.
constexpr int64_t kElementSize = 8;
constexpr uint8_t kExecutableBit = 0x80;

enum ElementType : uint8_t {
  kNullElement = 0,
  kIntegerElement = 1,
  kRealElement = 2,
  kNameElement = 3,
  kBooleanElement = 4,
  kStringElement = 5,
  kEvaluatedNameElement = 6,
  kArrayElement = 9,
  kMarkElement = 10,
  kDictionaryElement = 15,
};
