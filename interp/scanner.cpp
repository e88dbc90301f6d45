#include "interp/scanner.h"

#include <algorithm>
#include <array>

#include "base/trap.h"
#include "interp/binary_tokens.h"
#include "interp/context.h"
#include "interp/number_syntax.h"
#include "runtime/text.h"
#include "streams/filters/digits.h"

namespace {

using namespace std::string_view_literals;

constexpr uint8_t kControlA = 0x01;
constexpr uint8_t kControlD = 0x04;
constexpr uint8_t kControlZ = 0x1A;
constexpr uint8_t kEscape = 0x1B;

enum CharacterClass : uint8_t {
  kEndsWord = 1,
  kControl = 2,  // not allowed in an executable name
  kBeginsNumber = 4,
  kEndsComment = 8,
  kEndsStringRun = 16,
  kSpace = 32,
};

constexpr auto kClasses = [] {
  std::array<uint8_t, 256> classes{};
  const auto mark = [&](std::string_view characters, uint8_t bits) {
    for (const uint8_t character : characters) classes[character] |= bits;
  };
  for (int byte = 0; byte < 256; ++byte)
    classes[byte] = byte >= 128 ? kEndsWord : byte < ' ' || byte == 127 ? kControl : 0;
  mark("\0\t\n\f\r "sv, kEndsWord | kSpace);
  mark("\x04()<>[]{}/%", kEndsWord);
  mark("0123456789+-.", kBeginsNumber);
  mark("\r\n\f", kEndsComment);
  mark("()\\", kEndsStringRun);
  return classes;
}();

// The body readers work through pieces of at most kScanChunkSize bytes.
using Chunk = std::span<uint8_t, kScanChunkSize>;

void count_line() { psc->line_count = wrapping_add(psc->line_count, 1); }

bool take(FFs& stream, int byte) {
  if (stream.ffsPeek() != byte) return false;
  stream.consume(1);
  return true;
}

// Copies bytes up to one of a class, which stays unread, and answers how many. Of a CR LF pair only the CR stays.
size_t read_run(FFs& stream, Chunk chunk, CharacterClass stop) {
  const size_t count = stream.ffsReadRun(chunk.data(), chunk.size(), kClasses.data(), stop);
  // Short of a full chunk, the run ended at the data's end or at a stop.
  if (count < chunk.size() && stream.ffsPeek() == '\r') stream.ffsReadUntil(&chunk[count], 1, "\r", 1, nullptr);
  return count;
}

// The length of the word that a window begins with. It is 0 when reading the word could replace the window: when it is
// not seen to end there, or ends with a CR, behind which an LF is looked for.
size_t whole_word_length(Bytes window) {
  const size_t most = std::min<size_t>(window.size(), kMaxNameLength + 1);
  size_t length = 0;
  while (length < most && !(kClasses[window[length]] & kEndsWord)) ++length;
  return length < most && window[length] != '\r' ? length : 0;
}

// Reads a name or number into `value.name`, and answers whether its length is allowed.
bool read_word(FFs& stream, TokenValue& value) {
  const Bytes window = stream.window();
  if (const size_t length = whole_word_length(window)) [[likely]] {
    value.name = as_text(window.first(length));
    stream.consume(length);
    return true;
  }
  value.name = as_text({value.spill, read_run(stream, value.spill, kEndsWord)});
  return !value.name.empty() && value.name.size() <= kMaxNameLength;
}

TokenKind scan_name(FFs& stream, TokenValue& value) {
  const TokenKind kind = take(stream, '/') ? PSCAN_IMMNAME : PSCAN_LITNAME;
  return read_word(stream, value) ? kind : PSCAN_SYNTAXERR;
}

TokenKind scan_regular(FFs& stream, TokenValue& value) {
  if (!read_word(stream, value)) return PSCAN_SYNTAXERR;
  if (const int next = stream.ffsPeek(); next != FFS_EOF && kClasses[next] & kSpace) {
    if (next == '\r') count_line();
    stream.consume(1);
  }
  const Bytes word = as_bytes(value.name);
  if (kClasses[word[0]] & kBeginsNumber) {
    if (const TokenKind kind = PSCAN_ParseNumber(value.name, &value.object)) return kind;
  }
  const bool clean = std::ranges::none_of(word, [](uint8_t byte) { return kClasses[byte] & kControl; });
  return clean ? PSCAN_EXECNAME : PSCAN_SYNTAXERR;
}

// Drops the line that takes a printer out of its language, and the job control lines that follow it.
void skip_job_control(FFs& stream) {
  do {
    while (stream.ffsPeek() != FFS_EOF && !is_line_end(stream.ffsPeek())) stream.consume(1);
    while (is_line_end(stream.ffsPeek())) stream.consume(1);
  } while (stream.ffsPeek() == '@');
  stream.ffsSetTBCP(false);
}

// Deals with a byte that has been consumed and begins no word. Answers PSCAN_NONE when it is no token either.
TokenKind scan_special(FFs& stream, int byte, TokenValue& value) {
  switch (byte) {
    case '/': return scan_name(stream, value);
    case '%': return PSCAN_COMMENT;
    case '(': return PSCAN_STRING;
    case '[': return PSCAN_ARRAYBEGIN;
    case ']': return PSCAN_ARRAYEND;
    case '{': return PSCAN_PROCBEGIN;
    case '}': return PSCAN_PROCEND;
    case '<': return take(stream, '~') ? PSCAN_B85STRING : take(stream, '<') ? PSCAN_DICTBEGIN : PSCAN_HEXSTRING;
    case '>': return take(stream, '>') ? PSCAN_DICTEND : PSCAN_SYNTAXERR;
    case kControlD: return PSCAN_EOJ;
    case '\r': count_line(); break;
    case kControlA:
      if (take(stream, 'M')) stream.ffsSetTBCP(true);
      break;
    case kEscape:
      if (stream.ffsPeek() == '%') skip_job_control(stream);
      break;
  }
  return PSCAN_NONE;
}

bool begins_word(int byte) {
  if (kClasses[byte] & kEndsWord) return false;
  return !(kClasses[byte] & kControl) || (byte != kControlA && byte != kControlZ && byte != kEscape);
}

// The next byte of a string, which must have one.
int peek_in_string(FFs& stream) {
  const int byte = stream.ffsPeek();
  if (byte == FFS_EOF) ERR_Trap("PScan", ERR_BADDATA);
  if (byte == '\r') count_line();
  return byte;
}

int read_octal(FFs& stream) {
  int value = 0;
  for (int count = 0, digit; count < 3 && (digit = digit_value(stream.ffsPeek(), 8)) >= 0; ++count) {
    value = value * 8 + digit;
    stream.consume(1);
  }
  return value & 0xFF;
}

// Called behind a backslash. Answers the byte that the escape stands for, or -1 when it stands for none.
int read_escape(FFs& stream) {
  constexpr std::string_view kLetters = "nrtbf\\()", kMeanings = "\n\r\t\b\f\\()";
  const int byte = peek_in_string(stream);
  if (digit_value(byte, 8) >= 0) return read_octal(stream);
  if (const size_t at = kLetters.find(static_cast<char>(byte)); at != kLetters.npos) {
    stream.consume(1);
    return kMeanings[at];
  }
  take(stream, '\r');
  take(stream, '\n');
  return -1;
}

// The chunk readers answer how many bytes they stored, and 0 once they have consumed the end of the string.
// `depth` counts the parentheses that are open inside it.
size_t PSCAN_ReadStringChunk(FFs& stream, Chunk chunk, int64_t& depth) {
  for (;;) {
    int byte = peek_in_string(stream);
    if (!(kClasses[byte] & kEndsStringRun)) return read_run(stream, chunk, kEndsStringRun);
    stream.consume(1);
    if (byte == '(') ++depth;
    if (byte == ')' && --depth < 0) return 0;
    if (byte == '\\' && (byte = read_escape(stream)) < 0) continue;
    chunk[0] = static_cast<uint8_t>(byte);
    return 1;
  }
}

size_t PSCAN_ReadHexChunk(FFs& stream, Chunk chunk) {
  size_t digits = 0;
  for (int byte; digits < 2 * chunk.size() && (byte = peek_in_string(stream)) != '>'; stream.consume(1)) {
    if (!is_hex_digit(byte)) continue;
    uint8_t& slot = chunk[digits / 2];
    slot = digits++ % 2 == 0 ? kHexValues[byte] << 4 : slot | kHexValues[byte];
  }
  if (digits == 0) stream.consume(1);
  return (digits + 1) / 2;
}

size_t PSCAN_ReadBase85Chunk(FFs& stream, Chunk chunk) {
  uint8_t digits[kBase85Digits];
  int held = 0;
  size_t count = 0;
  for (int byte; (byte = peek_in_string(stream)) != '~';) {
    stream.consume(1);
    if (is_base85_digit(byte)) digits[held++] = static_cast<uint8_t>(byte - kBase85Zero);
    if (byte == 'z' && held == 0) std::fill_n(digits, held = kBase85Digits, 0);
    if (held == kBase85Digits) count += PSCAN_DecodeBase85Group(digits, std::exchange(held, 0), &chunk[count]);
    if (count == chunk.size()) return count;
  }
  count += PSCAN_DecodeBase85Group(digits, held, &chunk[count]);
  if (count > 0) return count;
  stream.consume(1);
  stream.ffsSkip();  // whatever follows the '~' counts as the '>'
  return 0;
}

// Joins chunks until an empty one comes.
template <class ReadChunk>
size_t read_body(std::span<uint8_t> body, ReadChunk read_chunk) {
  uint8_t chunk[kScanChunkSize];
  size_t length = 0;
  while (const size_t count = read_chunk(chunk)) {
    if (length < body.size()) std::copy_n(chunk, std::min(count, body.size() - length), &body[length]);
    length += count;
  }
  return length;
}

}  // namespace

TokenKind PSCAN_Next(FFs& stream, TokenValue& value, bool binary) {
  for (;;) {
    const int byte = stream.ffsPeek();
    if (byte == FFS_EOF) return PSCAN_EOF;
    if (begins_word(byte)) return scan_regular(stream, value);
    if (byte >= kFirstBinaryToken) return binary ? scan_binary_token(stream, value) : PSCAN_SYNTAXERR;
    if (byte == ')') return PSCAN_SYNTAXERR;
    stream.consume(1);
    if (const TokenKind kind = scan_special(stream, byte, value)) return kind;
  }
}

size_t PSCAN_ReadComment(FFs& stream, std::span<uint8_t> body) {
  // Only a full chunk has a successor; a second look at the line's end would drop a second LF.
  size_t count = kScanChunkSize;
  return read_body(
      body, [&](Chunk chunk) { return count = count == kScanChunkSize ? read_run(stream, chunk, kEndsComment) : 0; });
}

size_t PSCAN_ReadString(FFs& stream, std::span<uint8_t> body) {
  int64_t depth = 0;
  return read_body(body, [&](Chunk chunk) { return PSCAN_ReadStringChunk(stream, chunk, depth); });
}

size_t PSCAN_ReadHexString(FFs& stream, std::span<uint8_t> body) {
  return read_body(body, [&](Chunk chunk) { return PSCAN_ReadHexChunk(stream, chunk); });
}

size_t PSCAN_ReadBase85String(FFs& stream, std::span<uint8_t> body) {
  return read_body(body, [&](Chunk chunk) { return PSCAN_ReadBase85Chunk(stream, chunk); });
}
