#include "interp/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/interp/memory_fixture.h"

namespace {

class Names : public WithMemory {};

TEST_F(Names, InternEachTextOnceHoweverManyThereAre) {
  EXPECT_EQ(psname("never", false), nullptr);
  // Enough names to make the table grow several times, with texts that share beginnings and lengths.
  std::vector<const char*> interned;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = "n" + std::to_string(i);
    interned.push_back(psname(text, true));
    ASSERT_NE(interned.back(), nullptr);
    EXPECT_EQ(text, interned.back());
  }
  for (int i = 0; i < 20000; ++i) {
    const std::string text = "n" + std::to_string(i);
    ASSERT_EQ(psname(text, false), interned[i]) << text;
    ASSERT_EQ(psname(text, true), interned[i]) << text;
  }
  EXPECT_EQ(psname("n2000", true), psname(std::string_view("n2000\0tail", 10), true));
  EXPECT_EQ(psname(std::string_view("fresh\0", 6), false), nullptr);
  EXPECT_STREQ(psname(std::string_view("fresh\0", 6), true), "fresh");
  EXPECT_EQ(psname("fresh", false), psname(std::string_view("fresh\0x", 7), false));
  EXPECT_NE(psname("n1", true), psname("n10", true));
}

// The empty name is a name like any other, and an empty text that points nowhere finds it too.
TEST_F(Names, FindTheEmptyNameByAnyEmptyText) {
  const char* const empty = psname("", true);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(psname(std::string_view(), false), empty);
  EXPECT_EQ(psname(std::string_view(), true), empty);
}

// The lookup cache reads a text by words, which must stay within its bytes: each text here has a buffer of its own
// size, for the address sanitizer to watch. Texts that differ in one byte only are told apart.
TEST_F(Names, ReadEveryLengthOfTextWithinItsBytes) {
  for (size_t length = 1; length <= 40; ++length) {
    for (const size_t differing : {size_t{0}, length / 2, length - 1}) {
      const auto bytes = std::make_unique<char[]>(length);
      std::fill_n(bytes.get(), length, 'q');
      const char* const plain = psname({bytes.get(), length}, true);
      bytes[differing] = 'r';
      const char* const changed = psname({bytes.get(), length}, true);
      ASSERT_NE(plain, changed) << length << " " << differing;
      EXPECT_EQ(psname({bytes.get(), length}, false), changed);
      EXPECT_EQ(psname(std::string(length, 'q'), false), plain);
    }
  }
}

// Texts of one length that differ in a single byte, so many that some share a slot of the lookup cache: each lookup
// answers its own text, whichever byte differs and however long the text is.
TEST_F(Names, TellApartTextsOfOneLengthInEveryByte) {
  std::vector<std::string> texts;
  for (size_t length = 1; length <= 24; ++length) {
    for (size_t differing = 0; differing < length; ++differing) {
      for (const char letter : std::string_view("abcdefgh")) {
        texts.emplace_back(length, 'x')[differing] = letter;
      }
    }
  }
  for (const std::string& text : texts) ASSERT_EQ(psname(text, true), text);
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& text : texts) ASSERT_EQ(psname(text, false), text) << pass;
  }
}

// While the prolog is made the table takes names unsorted, and sorts them when that ends: by the end of the prolog, by
// the cache growing full, or by a text with a NUL, which only the sorted table can look up. Through each way out every
// name keeps its one copy, lookups that miss stay misses, and the table ends in order with each name once.
TEST_F(Names, SortTheNamesTakenWhileThePrologIsMade) {
  enum class End { kPrologDone, kManyNames, kNulInText };
  for (const End end : {End::kPrologDone, End::kManyNames, End::kNulInText}) {
    psmfin();
    context_ = {};
    ASSERT_EQ(psminit(), 0);
    psnamini();
    psc->making_prolog = 1;
    const int count = end == End::kManyNames ? 3000 : 700;
    std::vector<std::string> texts;
    std::vector<const char*> interned;
    for (int i = 0; i < count; ++i) {
      // Out of order, with some texts that begin others, and some that agree in more than their first eight bytes.
      texts.push_back((i % 3 ? "z" : "a") + std::string(i % 5 ? "" : "-shared-") + std::to_string((i * 7919) % count));
      interned.push_back(psname(texts.back(), true));
      ASSERT_EQ(interned.back(), texts.back());
      ASSERT_EQ(psname(texts[i / 2], true), interned[i / 2]);
      ASSERT_EQ(psname("m" + texts.back(), false), nullptr);
    }
    if (end == End::kNulInText) {
      EXPECT_EQ(psname(texts[5] + std::string("\0x", 2), false), interned[5]);
      const char* const fresh = psname(std::string("fresh\0", 6), true);
      EXPECT_EQ(psname("fresh", false), fresh);
      interned.push_back(fresh);
      texts.emplace_back("fresh");
    }
    psc->making_prolog = 0;
    EXPECT_EQ(psname("late", false), nullptr);
    for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(psname(texts[i], false), interned[i]) << texts[i];
    const PixIndex& table = psc->name_index;
    ASSERT_EQ(table.count, std::ssize(texts));
    for (int position = 1; position < table.count; ++position) {
      ASSERT_LT(std::strcmp(static_cast<const char*>(pix_get(&table, position - 1)),
                            static_cast<const char*>(pix_get(&table, position))),
                0)
          << position;
    }
  }
}

}  // namespace
