/*
 * Feeds PostScript text to the scanner and compares a printable form of each token, and mostly
 * also the bytes left unread behind it. PSCAN_Next only announces a comment or string, so
 * next_token must read the body itself before the stream is used further. The stream cases run
 * over several window sizes, while the tests for plain and encoded numbers hand their bytes over
 * directly.
 */
#include "interp/scanner.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <sstream>

#include "base/scope_exit.h"
#include "base/trap.h"
#include "interp/binary_tokens.h"
#include "interp/context.h"
#include "interp/number_syntax.h"
#include "tests/support/chunked_stream.h"

namespace {

using namespace std::string_literals;

// Marks reals with a word, since 1.0 would otherwise print just like the integer 1.
std::string number_text(const PSObject& number) {
  std::ostringstream text;
  number.type == PSTYPE_REAL ? text << "real " << number.real() : text << number.integer();
  return text.str();
}

// The buffer of 1000 bytes exceeds the longest body in the cases, 600, and is cut to the length
// the reader returns.
std::string body_text(FFs& stream, size_t (*read_body)(FFs&, std::span<uint8_t>)) {
  std::vector<uint8_t> body(1000);
  body.resize(read_body(stream, body));
  return "'" + std::string(as_text(body)) + "'";
}

std::string next_token(FFs& stream) {
  TokenValue value;
  switch (const TokenKind kind = PSCAN_Next(stream, value, true)) {
    case PSCAN_SYNTAXERR: return "error";
    case PSCAN_COMMENT: return "comment " + body_text(stream, PSCAN_ReadComment);
    case PSCAN_STRING: return body_text(stream, PSCAN_ReadString);
    case PSCAN_HEXSTRING: return body_text(stream, PSCAN_ReadHexString);
    case PSCAN_B85STRING: return body_text(stream, PSCAN_ReadBase85String);
    // Only the length is shown; the bytes of the string would still be in the stream.
    case PSCAN_BINSTRING: return "length " + number_text(value.object);
    case PSCAN_EXECNAME: return "name " + std::string(value.name);
    case PSCAN_LITNAME: return "literal " + std::string(value.name);
    case PSCAN_IMMNAME: return "immediate " + std::string(value.name);
    case PSCAN_INTEGER:
    case PSCAN_REAL: return number_text(value.object);
    case PSCAN_BOOLEAN: return value.object.boolean() ? "true" : "false";
    default: return "kind " + std::to_string(kind);
  }
}

// Lends its windows from one buffer, as a file does, so that a name kept across a refill shows.
class ReusingSource : public FFs {
 public:
  ReusingSource(std::string text, size_t chunk) : FFs(FFS_READ), text_(std::move(text)), chunk_(chunk) {}

  // Keeps a log of the calls, so a test can check their order as well as their number.
  void ffsSetTBCP(bool on) override { switches += on ? "on " : "off "; }

  std::string switches;

 private:
  // Moves up to chunk_ bytes from text_ into window_, overwriting the bytes lent before. An empty
  // window means the text is used up.
  bool refill() override {
    window_.assign(text_, 0, chunk_);
    text_.erase(0, chunk_);
    set_window(as_bytes(window_));
    return !window_.empty();
  }

  std::string text_, window_;
  size_t chunk_;
};

class Scanner : public testing::Test {
 protected:
  // Each case is a text, and its first token with what stays unread behind a bar.
  static void expect_tokens(std::initializer_list<std::pair<std::string, std::string>> cases) {
    for (const auto& [text, expected] : cases) {
      for (const size_t chunk : {1, 2, 4, 4096}) {
        const auto stream = FFS_New<ReusingSource>(text, chunk);
        // Input that ends inside a string raises a trap while the body is read, and the guard then
        // yields "bad data" in place of token and rest.
        const std::string found = trap_guard("bad data"s, [&] {
          const std::string token = next_token(*stream);
          return token + "|" + rest_of(*stream);
        });
        EXPECT_EQ(found, expected) << text << " in chunks of " << chunk;
      }
    }
  }

  static std::string kind(TokenKind kind) { return "kind " + std::to_string(kind); }

  PsContext context_ = {};
  // The scanner finds its context through psc, so this must be in place before a token is read.
  ScopedValue<PsContext*> current_{psc, &context_};
};

TEST_F(Scanner, TakesOneSpaceBehindAWordButNoneBehindALiteralName) {
  // A name may have 127 bytes. With 128 it is an error, and of 258 the scanner takes 256 before it
  // gives up, leaving "nn".
  const std::string longest(127, 'n');
  expect_tokens({
      {"\0\t\n\f\x1A\1 abc  def"s, "name abc| def"},
      {"abc\r\n\ndef", "name abc|\ndef"},
      {"abc\rdef", "name abc|def"},
      {"12(", "12|("},
      {"abc\x84", "name abc|\x84"},
      {"-Elephant\4", "name -Elephant|\4"},
      {"/abc def", "literal abc| def"},
      {"/abc\r\ndef", "literal abc|\rdef"},
      {"//x/", "immediate x|/"},
      {"/12", "literal 12|"},
      {longest + " ", "name " + longest + "|"},
      {longest + "n ", "error| "},
      {std::string(258, 'n'), "error|nn"},
      {"a\1b c", "error|c"},
      {"\x7F", "error|"},
      {"/ a", "error| a"},
  });
}

TEST_F(Scanner, KnowsTheDelimiters) {
  // Double delimiters take exactly two characters, so "<<<" leaves one. A comment stops before its
  // line end or form feed, which stays unread.
  expect_tokens({
      {"<<<", kind(PSCAN_DICTBEGIN) + "|<"},
      {">>>", kind(PSCAN_DICTEND) + "|>"},
      {"\4a", kind(PSCAN_EOJ) + "|a"},
      {" \r\n", kind(PSCAN_EOF) + "|"},
      {"> ", "error| "},
      {")", "error|)"},
      {"%a (b\r\n\nc", "comment 'a (b'|\r\nc"},
      {"%" + std::string(600, 'c') + "\fa", "comment '" + std::string(600, 'c') + "'|\fa"},
  });
}

TEST_F(Scanner, DecodesStrings) {
  // Octal escapes take up to three digits and keep the low eight bits: \1012 is "A2" and \777 is
  // byte 0377. In hex, G is skipped and an odd last digit is padded with zero, so 4G1 4 gives 41
  // 40, "A@". In base 85, a z inside the group 87cUR is ignored, between groups it stands for four
  // zero bytes, and a lone last digit gives nothing.
  expect_tokens({
      {"(a(b)c\r\n))", "'a(b)c\r\n'|)"},
      {R"((\n\r\t\b\f\\\(\q\)))", "'\n\r\t\b\f\\(q)'|"},
      {R"((\1012\0\778\777))", "'A2\0?8\377'|"s},
      {"(a\\\r\nb\\\n\nc)", "'ab\nc'|"},
      {"(" + std::string(600, 's') + ")", "'" + std::string(600, 's') + "'|"},
      {"<4G1 4>>", "'A@'|>"},
      {"<>", "''|"},
      {"<" + std::string(512, '4') + ">a", "'" + std::string(256, 'D') + "'|a"},
      {"<~87czUR zvDZ~>a", "'Hell\0\0\0\0o'|a"s},
      {"<~D~>a", "''|a"},
      {"<~" + std::string(64, 'z') + "D~>a", "'" + std::string(256, 0) + "'|a"},
      {"(a()", "bad data"},
      {"(a\\", "bad data"},
      {"<41", "bad data"},
      {"<~87", "bad data"},
  });
}

TEST_F(Scanner, DecodesBinaryTokens) {
  // The same value comes in both byte orders: 84 reads 01020304 high byte first, 85 reads FEFFFFFF
  // low byte first as -2. Behind 89, a format byte gives the fraction bits: 01 with FFFFFFFD is -3
  // / 2 = -1.5, and A1 is the 16-bit, low byte first form of it. The bytes 83 and 95 are reported
  // but stay unread.
  expect_tokens({
      {"\x84\1\2\3\4x", "16909060|x"},
      {"\x85\xFE\xFF\xFF\xFF", "-2|"},
      {"\x86\x80\0"s, "-32768|"},
      {"\x87\1\2", "513|"},
      {"\x88\xFF", "-1|"},
      {"\x89\1\xFF\xFF\xFF\xFD", "real -1.5|"},
      {"\x89\xA1\xFD\xFF", "real -1.5|"},
      {"\x89\x30x", "error|x"},
      {"\x8A\x80\0\0\0"s, "real -0|"},
      {"\x8B\0\0\xC0\x3F"s, "real 1.5|"},
      {"\x8D\1", "true|"},
      {"\x8D\2", "error|"},
      {"\x8E\xFF", "length 255|"},
      {"\x8F\x90\0"s, "length 36864|"},
      {"\x90\1\0"s, "length 1|"},
      {"\x91\x73", "literal pathbbox|"},
      {"\x92\xE1", "name setpattern|"},
      {"\x92\xE2", "error|"},
      {"\x92", "error|"},
      {"\x84\1\2\3", "error|"},
      {"\x93", "error|\x93"},
      {"\x83", kind(PSCAN_BOS) + "|\x83"},
      {"\x95", kind(PSCAN_HNA) + "|\x95"},
  });
  EXPECT_STREQ(PSCAN_SystemName(256), "=");
  EXPECT_STREQ(PSCAN_SystemName(477), "Separation");
  EXPECT_EQ(PSCAN_SystemName(478), nullptr);
}

TEST_F(Scanner, SkipsJobControlAndCountsCarriageReturns) {
  // Windows of 3 bytes cut through the control sequences and the @ lines, which must yield no
  // token of their own.
  const auto stream = FFS_New<ReusingSource>("\1Ma\r\n\33%-12345X@JOB\r\n@ENTER\n\nb\n\r/c\r\nd", 3);
  for (const char* token : {"name a", "name b", "literal c", "name d"}) EXPECT_EQ(next_token(*stream), token);
  EXPECT_EQ(stream->switches, "on off ");
  EXPECT_EQ(context_.line_count, 3);
}

TEST(NumberSyntax, ReadsIntegersInAnyBase) {
  // Values wrap modulo 2^32: 4294967297 is 2^32 + 1 and gives 1, while 16#FFFFFFFF gives -1. A
  // space ends the number, so the x behind it does no harm.
  const std::pair<const char*, int32_t> cases[] = {
      {"  +17 x", 17}, {"-0", 0},    {"4294967297", 1}, {"2147483648", INT32_MIN},
      {"16#fE", 254},  {"36#z", 35}, {"016#e1", 225},   {"16#FFFFFFFF", -1},
  };
  for (const auto& [text, expected] : cases) {
    PSObject number;
    EXPECT_EQ(PSCAN_ParseNumber(text, &number), PSCAN_INTEGER) << text;
    EXPECT_EQ(number.integer(), expected) << text;
  }
}

TEST(NumberSyntax, ReadsRealsOfAnyMagnitude) {
  // The exponent must act on the digits before anything underflows: 60 zeros and 25 are 2.5e-61,
  // which e61 brings back to 2.5. Huge exponents must not wrap either, as 4294967297 would turn
  // into 1. Results too large become FLT_MAX with their sign.
  const std::pair<std::string, float> cases[] = {
      {"1.", 1},
      {"-.5", -0.5f},
      {"1.0E+12", 1e12f},
      {"1234.5678e-2", 12.345678f},
      {"10000000000.0", 1e10f},
      {"18446744073709551617.5", 1.8446744e19f},
      {"1e-40", 1e-40f},
      {"0.001e40", 1e37f},
      {"0." + std::string(60, '0') + "25e61", 2.5f},
      {"0e99", 0},
      {"1e-4294967297", 0},
      {"9e38", FLT_MAX},
      {"-1e18446744073709551617", -FLT_MAX},
  };
  for (const auto& [text, expected] : cases) {
    PSObject number;
    EXPECT_EQ(PSCAN_ParseNumber(text, &number), PSCAN_REAL) << text;
    EXPECT_FLOAT_EQ(number.real(), expected) << text;
    // Needed beside the comparison above, which accepts a few units in the last place and so takes
    // infinity for FLT_MAX.
    EXPECT_TRUE(std::isfinite(number.real())) << text;
  }
}

TEST(NumberSyntax, RefusesWhatOnlyLooksLikeANumber) {
  // Bases outside 2 to 36 are refused, and so is 4294967312, which is 2^32 + 16 and would pass as
  // 16 if it wrapped. A tab does not end a number as a space does.
  for (const char* text : {"", "-", ".", "+.e1", "1.5e", "1e+", "1e1.0", "1.2.3", "1-", "--1", "2#102", "37#1", "1#0",
                           "-16#10", "16#", "#1", "4294967312#1", "1\t"}) {
    PSObject number;
    EXPECT_EQ(PSCAN_ParseNumber(text, &number), PSCAN_NONE) << text;
  }
}

// All elements of an encoded number string as reals, or nothing when it is malformed.
std::optional<std::vector<float>> read_encoded_numbers(Bytes array) {
  const int count = PSCAN_GetHomoNElements(array);
  if (count < 0) return std::nullopt;
  std::vector<float> numbers;
  for (int index = 0; index < count; ++index) {
    PSObject number;
    // One unreadable element discards the whole string, including the numbers already read.
    if (PSCAN_GetHomoNumber(array, index, &number) < 0) return std::nullopt;
    numbers.push_back(number.number());
  }
  return numbers;
}

TEST(EncodedNumbers, AreReadInEachRepresentationOrRefused) {
  using Numbers = std::optional<std::vector<float>>;
  // The bytes are 95, a representation, a 16-bit count and the elements. Representation 10 has 16
  // fraction bits, so 00018000 is 98304 / 65536 = 1.5; A0 is 16-bit integers, low byte first,
  // count included. An expected {} means refused, not an empty list: the second 20 case promises
  // no elements at all, its count being cut short, and the first promises two but holds one.
  const std::pair<std::string, Numbers> cases[] = {
      {"\x95\x10\0\1\0\1\x80\0"s, {{1.5}}},
      {"\x95\xA0\2\0\xFF\xFF\3\0"s, {{-1, 3}}},
      {"\x95\x30\0\1\x3F\xC0\0\0"s, {{1.5}}},
      {"\x95\x32\0\1\0\0\0\0"s, {}},
      {"\x95\x20\0\2\0\0"s, {}},
      {"\x95\x20\0"s, {}},
      {"abcd", {}},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(read_encoded_numbers(as_bytes(bytes)), expected);
}

}  // namespace
