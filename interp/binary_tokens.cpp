#include "interp/binary_tokens.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/trap.h"
#include "interp/sequence_elements.h"

namespace {

// "High" and "low" say which byte comes first.
enum BinaryToken : int {
  kLastSequence = 131,
  kInt32High,
  kInt32Low,
  kInt16High,
  kInt16Low,
  kInt8,
  kFixed,
  kRealHigh,
  kRealLow,
  kRealNative,
  kBooleanToken,
  kShortString,
  kLongStringHigh,
  kLongStringLow,
  kLiteralSystemName,
  kExecutableSystemName,
  kNumberArray = 149,
};

// Representations 0 to 31 are 32-bit numbers with so many fraction bits; from kFixed16 on they are 16-bit ones.
constexpr int kFixed16 = 32;
constexpr int kIeeeReal = 48;
constexpr int kNativeReal = 49;
constexpr int kLowFirstBit = 128;

constexpr size_t kArrayHeaderSize = 4;
constexpr size_t kLongestSequence = size_t{64} << 20;

constexpr ByteOrder kHighFirst = ByteOrder::kHighFirst;
constexpr ByteOrder kLowFirst = ByteOrder::kLowFirst;
constexpr ByteOrder kNativeOrder = std::endian::native == std::endian::big ? kHighFirst : kLowFirst;

static_assert(std::numeric_limits<float>::is_iec559, "the machine's own reals are taken for IEEE singles");

struct NumberFormat {
  explicit NumberFormat(uint8_t byte)
      : representation(byte & ~kLowFirstBit), order(byte & kLowFirstBit ? kLowFirst : kHighFirst) {}

  int size() const { return representation >= kFixed16 && representation < kIeeeReal ? 2 : 4; }
  bool is_integer() const { return representation == 0 || representation == kFixed16; }

  int representation;
  ByteOrder order;
};

[[noreturn]] void malformed() { ERR_Trap("PScan", ERR_BADDATA); }

// Reads an unsigned number, and answers `kind` with the object that `make` makes of it.
template <class Make>
TokenKind scan_value(FFs& stream, int size, ByteOrder order, TokenKind kind, TokenValue& value, Make make) {
  uint8_t bytes[4];
  if (stream.ffsRead(bytes, size) < size) return PSCAN_SYNTAXERR;
  value.object = make(load_unsigned(bytes, size, order));
  return kind;
}

template <class Integer>
TokenKind scan_integer(FFs& stream, ByteOrder order, TokenValue& value, TokenKind kind = PSCAN_INTEGER) {
  return scan_value(stream, sizeof(Integer), order, kind, value,
                    [](uint32_t bits) { return ps_int(static_cast<Integer>(bits)); });
}

TokenKind scan_real(FFs& stream, ByteOrder order, TokenValue& value) {
  return scan_value(stream, 4, order, PSCAN_REAL, value,
                    [](uint32_t bits) { return ps_real(PSCAN_IEEE2Native(bits)); });
}

TokenKind scan_fixed(FFs& stream, TokenValue& value) {
  const int byte = stream.ffsGetc();
  const NumberFormat format(static_cast<uint8_t>(byte));
  if (byte == FFS_EOF || format.representation >= kIeeeReal) return PSCAN_SYNTAXERR;
  return scan_value(stream, format.size(), format.order, PSCAN_REAL, value, [&](uint32_t bits) {
    return ps_real(PSCAN_Fixed2Native(format.representation, static_cast<int32_t>(bits)));
  });
}

TokenKind scan_boolean(FFs& stream, TokenValue& value) {
  const int byte = stream.ffsGetc();
  value.object = ps_bool(byte == 1);
  return byte == 0 || byte == 1 ? PSCAN_BOOLEAN : PSCAN_SYNTAXERR;
}

TokenKind scan_system_name(FFs& stream, TokenKind kind, TokenValue& value) {
  const char* const name = PSCAN_SystemName(stream.ffsGetc());
  if (!name) return PSCAN_SYNTAXERR;
  value.name = name;
  return kind;
}

// Reads until there are `size` bytes. The room grows with what arrives, not with what a header claims.
void read_up_to(FFs& stream, std::vector<uint8_t>& bytes, size_t size) {
  constexpr size_t kStep = 65536;
  while (bytes.size() < size) {
    if (bytes.size() > kLongestSequence) ERR_Trap("PScan", ERR_NOMEMORY);
    const int count = static_cast<int>(std::min(size - bytes.size(), kStep));
    bytes.resize(bytes.size() + count);
    if (stream.ffsRead(&bytes[bytes.size() - count], count) < count) malformed();
  }
}

size_t number_array_size(Bytes array) {
  return kArrayHeaderSize + PSCAN_GetHomoNElements(array) * NumberFormat(array[1]).size();
}

}  // namespace

TokenKind scan_binary_token(FFs& stream, TokenValue& value) {
  const int token = stream.ffsPeek();
  if (token <= kLastSequence) return PSCAN_BOS;
  if (token > kExecutableSystemName) return token == kNumberArray ? PSCAN_HNA : PSCAN_SYNTAXERR;
  stream.ffsSkip();
  switch (token) {
    case kInt32High: return scan_integer<int32_t>(stream, kHighFirst, value);
    case kInt32Low: return scan_integer<int32_t>(stream, kLowFirst, value);
    case kInt16High: return scan_integer<int16_t>(stream, kHighFirst, value);
    case kInt16Low: return scan_integer<int16_t>(stream, kLowFirst, value);
    case kInt8: return scan_integer<int8_t>(stream, kHighFirst, value);
    case kFixed: return scan_fixed(stream, value);
    case kRealHigh: return scan_real(stream, kHighFirst, value);
    case kRealLow: return scan_real(stream, kLowFirst, value);
    case kRealNative: return scan_real(stream, kNativeOrder, value);
    case kBooleanToken: return scan_boolean(stream, value);
    case kShortString: return scan_integer<uint8_t>(stream, kHighFirst, value, PSCAN_BINSTRING);
    case kLongStringHigh: return scan_integer<uint16_t>(stream, kHighFirst, value, PSCAN_BINSTRING);
    case kLongStringLow: return scan_integer<uint16_t>(stream, kLowFirst, value, PSCAN_BINSTRING);
    default: return scan_system_name(stream, token == kLiteralSystemName ? PSCAN_LITNAME : PSCAN_EXECNAME, value);
  }
}

float PSCAN_IEEE2Native(uint32_t bits) { return std::bit_cast<float>(bits); }

float PSCAN_Fixed2Native(int representation, int32_t raw) {
  if (representation < 0 || representation > kNativeReal) return 0;
  if (representation >= kIeeeReal) return PSCAN_IEEE2Native(raw);
  if (representation >= kFixed16) raw = static_cast<int16_t>(raw);
  return std::ldexp(static_cast<float>(raw), -(representation % kFixed16));
}

int PSCAN_GetHomoNElements(Bytes array) {
  if (array.size() < kArrayHeaderSize || array[0] != kNumberArray) return -1;
  return static_cast<int>(load_unsigned(&array[2], 2, NumberFormat(array[1]).order));
}

int PSCAN_GetHomoNumber(Bytes array, int index, PSObject* number) {
  if (index < 0 || index >= PSCAN_GetHomoNElements(array)) return -1;
  const NumberFormat format(array[1]);
  if (format.representation > kNativeReal || array.size() != number_array_size(array)) return -1;
  const uint8_t* const element = &array[kArrayHeaderSize + index * format.size()];
  const int32_t raw = (format.size() == 2 ? PSCAN_GetInt16 : PSCAN_GetInt32)(element, format.order);
  *number = format.is_integer() ? ps_int(raw) : ps_real(PSCAN_Fixed2Native(format.representation, raw));
  return format.is_integer() ? 0 : 1;
}

std::vector<uint8_t> PSCAN_ReadHomoArray(FFs& stream) {
  std::vector<uint8_t> array;
  read_up_to(stream, array, kArrayHeaderSize);
  if (array[0] != kNumberArray) malformed();
  read_up_to(stream, array, number_array_size(array));
  return array;
}

std::vector<uint8_t> PSCAN_ReadBinObjSeq(FFs& stream) {
  std::vector<uint8_t> sequence;
  read_up_to(stream, sequence, kShortHeaderSize);
  if (sequence[0] < kFirstBinaryToken || sequence[0] > kLastSequence) malformed();
  const SequenceHeader header = PSCAN_GetBOSInfo(sequence);
  read_up_to(stream, sequence, header.size);
  // In both forms of the header, its second half is the total length.
  const int half = static_cast<int>(header.size / 2);
  const size_t total = load_unsigned(&sequence[half], half, header.order);
  if (total < header.size) malformed();
  read_up_to(stream, sequence, total);
  return sequence;
}

SequenceHeader PSCAN_GetBOSInfo(Bytes sequence) {
  const ByteOrder order = sequence[0] % 2 == 0 ? kHighFirst : kLowFirst;
  if (sequence[1] != 0) return {order, sequence[1], kShortHeaderSize};
  return {order, static_cast<int>(load_unsigned(&sequence[2], 2, order)), kLongHeaderSize};
}
