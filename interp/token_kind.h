// What the scanner finds.
#pragma once

#include <string_view>

#include "interp/object.h"

enum TokenKind : int {
  PSCAN_NONE = 0,  // never a token; PSCAN_ParseNumber answers it for a text that is no number
  PSCAN_SYNTAXERR,
  PSCAN_EOF,
  PSCAN_EOJ,  // control-D
  // Of these five only the opening is consumed; the caller reads the body.
  PSCAN_COMMENT,
  PSCAN_STRING,
  PSCAN_BINSTRING,
  PSCAN_B85STRING,
  PSCAN_HEXSTRING,
  PSCAN_DICTBEGIN,
  PSCAN_DICTEND,
  PSCAN_ARRAYBEGIN,
  PSCAN_ARRAYEND,
  PSCAN_PROCBEGIN,
  PSCAN_PROCEND,
  PSCAN_EXECNAME,
  PSCAN_LITNAME,
  PSCAN_IMMNAME,
  PSCAN_INTEGER,
  PSCAN_REAL,
  PSCAN_BOOLEAN,
  // Of these two nothing is consumed.
  PSCAN_BOS,  // a binary object sequence
  PSCAN_HNA,  // a homogeneous number array
};

// The scanner takes at most so many bytes in one step.
constexpr size_t kScanChunkSize = 256;

// What goes with a kind.
struct TokenValue {
  PSObject object;                // a number, a boolean, or the length of a binary string
  std::string_view name;          // may lie in the stream's window, so it lasts only until the stream is used again
  uint8_t spill[kScanChunkSize];  // gathers a token that does not lie in one window
};
