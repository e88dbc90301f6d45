// The binary encoding of the language: single tokens, homogeneous number arrays (which operators also take as encoded
// number strings), and the framing of binary object sequences.
#pragma once

#include <vector>

#include "interp/token_kind.h"
#include "runtime/numeric.h"
#include "streams/stream.h"

// Bytes from here up begin binary tokens. The first four begin a sequence.
constexpr int kFirstBinaryToken = 128;

// Reads the token that begins with the stream's next byte, which is one of those.
TokenKind scan_binary_token(FFs& stream, TokenValue& value);

// The signed number in four bytes, and in two.
constexpr int32_t PSCAN_GetInt32(const uint8_t* bytes, ByteOrder order) {
  return static_cast<int32_t>(load_unsigned(bytes, 4, order));
}
constexpr int32_t PSCAN_GetInt16(const uint8_t* bytes, ByteOrder order) {
  return static_cast<int16_t>(load_unsigned(bytes, 2, order));
}

// The number that the bits of an IEEE single stand for.
float PSCAN_IEEE2Native(uint32_t bits);

// The number that raw bits stand for in a representation, given without its order bit; 0 for an unknown one.
float PSCAN_Fixed2Native(int representation, int32_t raw);

// The name that binary tokens know by this index, or null.
const char* PSCAN_SystemName(int32_t index);

// The number of elements that a homogeneous number array claims, or -1 when the bytes are not one.
int PSCAN_GetHomoNElements(Bytes array);

// Stores an element and answers 0 for an integer or 1 for a real; -1 for a malformed array or an index outside it.
int PSCAN_GetHomoNumber(Bytes array, int index, PSObject* number);

// Read a whole homogeneous number array or binary object sequence, header included. They trap when it is cut short.
std::vector<uint8_t> PSCAN_ReadHomoArray(FFs& stream);
std::vector<uint8_t> PSCAN_ReadBinObjSeq(FFs& stream);

struct SequenceHeader {
  ByteOrder order;
  int count;    // of top-level objects
  size_t size;  // of the header; offsets count from its end
};

// The header of a sequence that PSCAN_ReadBinObjSeq has read.
SequenceHeader PSCAN_GetBOSInfo(Bytes sequence);
