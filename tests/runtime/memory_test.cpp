/*
 * Allocates, resizes and wraps memory handles, and compares and copies short texts. Locking leads
 * from a handle to its data and GlobalHandle leads back, while the uloPtr functions take and
 * return the data pointer itself.
 */
#include "runtime/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/text.h"

using namespace std::literals;

TEST(MemoryHandles, LeadToAlignedZeroedDataAndBack) {
  for (const uint32_t size : {0, 1, 8, 1001}) {
    const OwnedHandle handle(GlobalAlloc(VEK_MEMORY_FLAGS, size));
    const char* data = lock_as<char>(handle.get());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u);
    EXPECT_EQ(std::string(data, size), std::string(size, '\0'));
    EXPECT_EQ(GlobalSize(handle.get()), size);
    EXPECT_EQ(GlobalHandle(data), handle.get());
  }
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(uloPtrGlobalHandle(nullptr), nullptr);
  EXPECT_EQ(GlobalCompact(0), 65536u);
}

TEST(MemoryHandles, KeepTheirDataWhenResized) {
  EXPECT_EQ(uloPtrGlobalAlloc(0), nullptr);
  void* data = uloPtrGlobalReAlloc(nullptr, 4, 0);
  std::memcpy(data, "abcd", 4);
  // Shrinking to 2 bytes drops "cd" for good: the bytes gained by growing again read as zero.
  data = uloPtrGlobalReAlloc(uloPtrGlobalReAlloc(data, 2, 0), 4, 0);
  EXPECT_EQ(std::string(static_cast<char*>(data), 4), "ab\0\0"s);
  EXPECT_EQ(uloPtrGlobalReAlloc(data, 0, 0), nullptr);
}

TEST(MemoryHandles, WrapForeignMemoryWithoutWritingBeforeIt) {
  char text[] = "abc";
  // The wrapped bytes start inside the text, so the intact "a" in front shows that nothing was
  // stored before them.
  const OwnedHandle handle(GlobalPointerToHandle(text + 1, 2));
  EXPECT_EQ(GlobalLock(handle.get()), text + 1);
  EXPECT_EQ(GlobalSize(handle.get()), 2u);
  EXPECT_STREQ(text, "abc");
}

TEST(Texts, CompareWithoutCaseAndWithTheReversedSign) {
  EXPECT_EQ(stricmp("abc", "ABC"), 0);
  EXPECT_EQ(stricmp("abc", "abd"), 1);
  EXPECT_EQ(stricmp("abd", "abc"), -1);
  // A positive result means that the second text is the greater one: 'C' minus the NUL that ends
  // "ab".
  EXPECT_EQ(stricmp("ab", "abc"), 'C');
  // Bytes count as signed, so 0xE4 is 228 - 256 = -28.
  EXPECT_EQ(stricmp("", "\xE4"), -28);
  EXPECT_EQ(strnicmp("ab", "AB", 10), 0);
  EXPECT_EQ(strnicmp("abc", "abd", 2), 0);
  char text[] = "aZ_\xE4";
  EXPECT_STREQ(strupr(text), "AZ_\xE4");
  EXPECT_STREQ(strlwr(text), "az_\xE4");
  EXPECT_EQ(dabs(-2.5), 2.5);
}

TEST(Texts, AreCutOrRefusedWhenTheyDoNotFit) {
  // Three characters and the NUL fill the field. A refused text leaves the old one in place.
  char field[4];
  EXPECT_TRUE(store_whole(field, "abc"));
  EXPECT_FALSE(store_whole(field, "wxyz"));
  EXPECT_STREQ(field, "abc");
  EXPECT_EQ(store_cut(field, "wxyz"), 3u);
  EXPECT_STREQ(field, "wxy");
}
