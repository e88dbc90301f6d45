// The header and elements of a binary object sequence, as both its reader and its writer know them.
#pragma once

#include <cstddef>
#include <cstdint>

// The long header is for a count or a length that the short one has no room for.
constexpr size_t kShortHeaderSize = 4;
constexpr size_t kLongHeaderSize = 8;

// An element is its type, a tag, a 16-bit length and a 32-bit value or offset.
constexpr int64_t kElementSize = 8;
constexpr size_t kTagOffset = 1;
constexpr size_t kLengthOffset = 2;
constexpr size_t kValueOffset = 4;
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
