// Encodes an object, with everything it contains, as a binary object sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "interp/object.h"

// Makes the whole sequence in an object format from 1 to 4. Fails with `limitcheck` for an object that is nested too
// deeply or is too large.
int encode_binary_sequence(const PSObject& object, uint8_t tag, int format, std::vector<uint8_t>* sequence);
