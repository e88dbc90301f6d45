/*
 * Drives a dictionary's index with random adds and deletes beside a std::map, then compares order,
 * values and misses. A second test checks which addresses psisglob counts as global.
 */
#include "interp/keyed_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "interp/dictionary.h"
#include "tests/interp/memory_fixture.h"

namespace {

class KeyedIndex : public WithMemory {};

TEST_F(KeyedIndex, StaysSortedAcrossBlocksAndStrides) {
  PixIndex* const index = psdcreat(0).dictionary();
  std::map<int32_t, int32_t> model;
  // The fixed seed makes a failing run repeatable.
  std::mt19937 dice(1);
  for (int32_t turn = 0; turn < 9000; ++turn) {
    // The unsigned subtraction wraps and the cast makes it negative: keys run from -2000000000 to
    // 1999000000, within int32_t. As multiples of a million, they never equal another key plus 1,
    // which the misses below rely on.
    const int32_t key = static_cast<int32_t>(dice() % 4000 - 2000) * 1000000;
    if (dice() % 4 == 0) {
      ASSERT_EQ(psddel(index, ps_int(key)), model.erase(key) == 1);
    } else {
      ASSERT_EQ(psdadd(index, ps_int(key), ps_int(model[key] = turn)), 0);
    }
  }
  EXPECT_GT(index->stride, 1);
  ASSERT_EQ(index->count, std::ssize(model));
  int position = 0;
  for (const auto& [key, value] : model) {
    ASSERT_EQ(dictionary_entry(index, position++)->key.integer(), key);
    ASSERT_EQ(psdsrch(index, ps_int(key))->integer(), value);
    ASSERT_EQ(psdsrch(index, ps_int(key + 1)), nullptr);
  }
}

TEST_F(KeyedIndex, TellsGlobalStorageExactly) {
  auto* const global = static_cast<char*>(psalloc(20, VMMODE_GLOBAL));
  auto* const local = static_cast<char*>(psalloc(20, VMMODE_LOCAL));
  std::ranges::copy(std::string_view("\xCF~*p"), local);
  // One past the 20 bytes asked for still counts as global.
  EXPECT_TRUE(psisglob(global) && psisglob(global + 10) && psisglob(global + 20));
  EXPECT_FALSE(psisglob(local) || psisglob(local + 4) || psisglob("no VM") || psisglob(nullptr));
}

}  // namespace
