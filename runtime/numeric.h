// Arithmetic on numbers that come from a document. Each function has a defined result for every argument, so callers
// choose on purpose between wrapping, saturating and failing.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

// Truncates towards zero; a value beyond the range of To gives the nearest bound, and NaN gives 0.
template <std::integral To, std::floating_point From>
constexpr To saturate(From value) {
  using Limits = std::numeric_limits<To>;
  if (value >= static_cast<From>(Limits::max())) return Limits::max();
  if (value > static_cast<From>(Limits::min())) return static_cast<To>(value);
  return value != value ? 0 : Limits::min();
}

// 2 to the 31st as a float: every float from it up lies above the range of int32_t, and every one below its negation
// under it.
constexpr float kInt32FloatBound = 2147483648.0f;

// saturate<int32_t> for a value that is known not to be NaN, in a form without branches for loops over many points.
constexpr int32_t saturate_not_nan(float value) {
  return value >= kInt32FloatBound ? std::numeric_limits<int32_t>::max()
                                   : static_cast<int32_t>(value > -kInt32FloatBound ? value : -kInt32FloatBound);
}

template <std::integral To, std::integral From>
constexpr To saturate(From value) {
  if (std::in_range<To>(value)) return static_cast<To>(value);
  return value > 0 ? std::numeric_limits<To>::max() : std::numeric_limits<To>::min();
}

constexpr int32_t wrapping_add(int32_t a, int32_t b) { return static_cast<int32_t>(int64_t{a} + b); }
constexpr int32_t wrapping_subtract(int32_t a, int32_t b) { return static_cast<int32_t>(int64_t{a} - b); }
constexpr int32_t wrapping_multiply(int32_t a, int32_t b) { return static_cast<int32_t>(int64_t{a} * b); }

// The least multiple of `step` that is not below `value`.
constexpr size_t round_up(size_t value, size_t step) { return (value + step - 1) / step * step; }

enum class ByteOrder { kHighFirst, kLowFirst };

// The unsigned number held in `count` bytes, at most four.
constexpr uint32_t load_unsigned(const uint8_t* bytes, int count, ByteOrder order) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[order == ByteOrder::kHighFirst ? i : count - 1 - i];
  return value;
}

// Stores the `count` low bytes of a number, at most four.
constexpr void store_unsigned(uint8_t* bytes, int count, ByteOrder order, uint32_t value) {
  for (int i = 0; i < count; ++i, value >>= 8) {
    bytes[order == ByteOrder::kLowFirst ? i : count - 1 - i] = static_cast<uint8_t>(value);
  }
}
