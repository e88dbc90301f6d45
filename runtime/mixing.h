// The factors of the multiplicative hashes that the caches and tables use. Each is odd and has its bits spread, so that
// the high bits of a product depend on all the bits of what was multiplied; a hash takes those high bits.
#pragma once

#include <cstdint>

// 2 to the 64th over the golden ratio, made odd.
constexpr uint64_t kMixFactor = 0x9e3779b97f4a7c15;

// A second factor, for a hash that mixes two words or keeps two lanes.
constexpr uint64_t kOtherMixFactor = 0xc2b2ae3d27d4eb4f;
