// Numbers as text: 12, -1.5e3, 16#FF.
#pragma once

#include <string_view>

#include "interp/token_kind.h"

// The bases in which an integer can be written.
constexpr int kMinRadix = 2;
constexpr int kMaxRadix = 36;

// Parses the first word of a text, which may follow spaces and ends at a space or NUL. Answers PSCAN_INTEGER or
// PSCAN_REAL with the number, or PSCAN_NONE. An integer beyond 32 bits wraps; a real beyond the range is the largest.
TokenKind PSCAN_ParseNumber(std::string_view text, PSObject* number);
