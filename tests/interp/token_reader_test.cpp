#include "interp/token_reader.h"

#include <gtest/gtest.h>

#include "base/scope_exit.h"
#include "base/trap.h"
#include "interp/dictionary.h"
#include "interp/vm.h"
#include "runtime/numeric.h"
#include "tests/support/chunked_stream.h"

namespace {

using namespace std::string_literals;

// An executable object gets a '!' in front.
std::string describe(const PSObject& object) {
  std::string text = object.is_executable() ? "!" : "";
  switch (object.type) {
    case PSTYPE_NULL: return text + "null";
    case PSTYPE_BOOLEAN: return text + (object.boolean() ? "true" : "false");
    case PSTYPE_INTEGER: return text + std::to_string(object.integer());
    case PSTYPE_REAL: return text + std::to_string(object.real());
    case PSTYPE_MARK: return text + "mark" + std::to_string(object.integer());
    case PSTYPE_NAME: return text + "/" + std::string(object.text());
    case PSTYPE_STRING: return text + "(" + std::string(object.text()) + ")";
    case PSTYPE_DICT: return text + "<<key " + describe(*ps_dictfind(object.dictionary(), "key")) + ">>";
    case PSTYPE_BOSARRAY: text += "sequence"; [[fallthrough]];
    case PSTYPE_ARRAY:
      text += '[';
      for (const PSObject& element : object.elements()) text += describe(element) + " ";
      return text + "]";
    default: return "type " + std::to_string(object.type);
  }
}

std::string number(int size, uint32_t value, ByteOrder order = ByteOrder::kHighFirst) {
  uint8_t bytes[4];
  store_unsigned(bytes, size, order, value);
  return std::string(bytes, bytes + size);
}

std::string element(uint8_t type, int length, uint32_t value) {
  return number(2, type << 8) + number(2, length) + number(4, value);
}

std::string sequence(uint8_t count, const std::string& body) {
  return number(2, 0x8000 + count) + number(2, 4 + body.size()) + body;
}

class TokenReader : public testing::Test {
 protected:
  TokenReader() {
    OBJ_Init();
    psminit();
    psnamini();
    psdpush(psdcreat(1));
    define_in_current(ps_name("known"), ps_int(7));
  }
  ~TokenReader() override {
    psmfin();
    OBJ_End();
  }

  // The objects of a text, up to its end or the first error.
  static std::string read_all(const std::string& text) {
    psc->exstack.count = 0;
    psxpush(ps_file(FFS_New<ChunkedSource>(text).get()));
    return trap_guard("bad data"s, [] {
      std::string all;
      int outcome;
      for (PSObject token; (outcome = vekparse(&token)) == 0;) all += describe(token) + " ";
      return outcome < 0 ? all + "end" : all + err_nams[std::exchange(psc->error_code, PSERR_NONE) - 1];
    });
  }

  static void expect_objects(std::initializer_list<std::pair<std::string, std::string>> cases) {
    for (const auto& [text, expected] : cases) EXPECT_EQ(read_all(text), expected);
  }

  PsContext context_ = {};
  ScopedValue<PsContext*> current_{psc, &context_};
};

TEST_F(TokenReader, MakesAnObjectOfEachToken) {
  const std::string longest(kMaxLength, 's');
  expect_objects({
      {" % nothing\n%", "end"},
      {"1 \4 2.5 a/b()<41><~DZ~>", "1 2.500000 !/a /b () (A) (o) end"},
      {"[]<<>>{}", "mark0 mark1 mark0 mark2 mark3 mark4 end"},
      {"\x8E\2ab\x8E\0\x8E\5abc"s, "(ab) () ioerror"},
      {"\x95\x10\0\1\0\1\x80\0\x95\x20\0\1\xFF\xFF"s, "[1.500000 ] [-1 ] end"},
      {"\x95\x32\0\1\0\0\0\0"s, "syntaxerror"},
      {"\x95\x20\0\2\0\0"s, "bad data"},
      {"(" + longest + ")", "(" + longest + ") end"},
      {"(" + longest + "s)", "limitcheck"},
  });
  current_object_format() = 0;
  EXPECT_EQ(read_all("\x88\1"), "syntaxerror");
}

TEST_F(TokenReader, EvaluatesImmediateNames) {
  EXPECT_EQ(read_all("//unknown"), "undefined");
  EXPECT_EQ(psc->push_literal, 0);
  EXPECT_EQ(read_all("//known"), "7 end");
  EXPECT_EQ(psc->push_literal, 1);

  psxpush(ps_file(FFS_New<ChunkedSource>("//unknown").get()));
  PSObject token;
  EXPECT_EQ(vekparse(&token, true), 0);
  EXPECT_EQ(token.type, PSTYPE_IMMNAME);
}

TEST_F(TokenReader, ConvertsObjectSequences) {
  constexpr auto kLow = ByteOrder::kLowFirst;
  expect_objects({
      {sequence(5, element(0, 0, 0) + element(2, 0, 0x3FC00000) + element(4, 0, 9) + element(10, 0, 0) +
                       element(3, -1, 115)) +
           "1",
       "!sequence[null 1.500000 true mark0 /pathbbox ] 1 end"},
      {sequence(2, element(0x89, 1, 16) + element(15, 2, 24) + element(0x85, 2, 40) + element(3, 3, 40) +
                       element(6, 5, 43) + "keyknown"),
       "!sequence[![!(ke) ] <<key 7>> ] end"},
      {"\x81\0"s + number(2, 1, kLow) + number(4, 16, kLow) + "\1\0\0\0"s + number(4, 258, kLow),
       "!sequence[258 ] end"},
  });
}

TEST_F(TokenReader, RefusesSequencesThatLie) {
  std::string doubling;
  for (int level = 1; level < 60; ++level) doubling += element(9, 2, 16 * level) + element(9, 2, 16 * level);
  expect_objects({
      {sequence(2, element(0, 0, 0)), "syntaxerror"},
      {sequence(1, element(7, 0, 0)), "syntaxerror"},
      {sequence(1, element(5, 2, 8) + "a"), "syntaxerror"},
      {sequence(1, element(5, 2, -1)), "syntaxerror"},
      {sequence(1, element(5, -1, 0)), "syntaxerror"},
      {sequence(1, element(3, 0, 0)), "syntaxerror"},
      {sequence(1, element(3, -1, 230)), "syntaxerror"},
      {sequence(1, element(9, 2, INT32_MAX)), "syntaxerror"},
      {sequence(1, element(9, -1, 0)), "rangecheck"},
      {sequence(1, element(6, 1, 8) + "x"), "undefined"},
      {sequence(1, element(3, 128, 8) + std::string(128, 'n')), "limitcheck"},
      {sequence(1, element(9, 1, 0)), "limitcheck"},
      {sequence(1, doubling + std::string(16, 0)), "limitcheck"},
      {"\x80\1\0\3"s, "bad data"},
      {"\x80\0\0\1\xFF\xFF\xFF\xFF"s, "bad data"},
  });
}

}  // namespace
