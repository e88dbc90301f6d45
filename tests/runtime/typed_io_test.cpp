/*
 * Writes and reads numbers and whole records through a memory file whose format sets byte order
 * and float encoding. The fixture's holding opens the file anew with the given bytes and rewinds
 * it, and contents returns what was written and rewinds again, so that a test can go on reading.
 * Records are described by descriptor strings, which fix both the packed form in the file and the
 * aligned form in memory.
 */
#include "runtime/typed_io.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/runtime/file_support.h"

using namespace std::literals;

namespace {

class TypedIO : public testing::Test {
 protected:
  UloFile* holding(std::string_view bytes) {
    // The old file is closed before the same block is opened again.
    file_.reset();
    file_ = block_.open(ULO_CREATE | ULO_READWRITE, 64);
    write_text(file_.get(), bytes);
    uloSeek(file_.get(), 0, SEEK_SET);
    return file_.get();
  }

  // What has been written; the file is rewound.
  std::string contents() {
    uloSeek(file_.get(), 0, SEEK_SET);
    const std::string bytes = read_text(file_.get(), 999);
    uloSeek(file_.get(), 0, SEEK_SET);
    return bytes;
  }

 private:
  MemoryBlock block_{"."};
  OwnedFile file_;
};

}  // namespace

TEST_F(TypedIO, NumbersFollowTheFilesFormat) {
  // The fixed format stores -1.5 as -1.5 * 65536 = 0xFFFE8000 and applies to the single float
  // only: the double keeps its IEEE form and changes just its byte order.
  const struct {
    uint16_t order, floats;
    std::string bytes;
  } cases[] = {
      {ULO_LITTLE_ENDIAN, ULO_FLOAT_IEEE, "\2\1\4\3\2\1\0\0\xC0\xBF\0\0\0\0\0\0\xF0\x3F"s},
      {ULO_BIG_ENDIAN, ULO_FLOAT_FIXED, "\1\2\1\2\3\4\xFF\xFE\x80\0\x3F\xF0\0\0\0\0\0\0"s},
  };
  for (const auto& [order, floats, bytes] : cases) {
    UloFile* file = holding("");
    uloSetDataFormat(file, order, floats);
    uint16_t small = 0x0102;
    uint32_t large = 0x01020304;
    float single = -1.5f;
    double real = 1;
    uloWriteShort(file, &small, 1), uloWriteLong(file, &large, 1), uloWriteFloat(file, &single, 1);
    EXPECT_EQ(uloWriteDouble(file, &real, 1), 1);
    EXPECT_EQ(contents(), bytes);

    small = large = single = real = 0;
    uloReadShort(file, &small, 1), uloReadLong(file, &large, 1), uloReadFloat(file, &single, 1);
    EXPECT_EQ(uloReadDouble(file, &real, 1), 1);
    EXPECT_EQ(std::tuple(small, large, single, real), std::tuple(0x0102, 0x01020304u, -1.5f, 1.0));
    // The numbers have used up the file, so not one more is read.
    EXPECT_EQ(uloReadShort(file, &small, 1), 0);
  }
  uint8_t out[4];
  // Only the low two bytes, 0x42 and 0x43, are stored: "CB" with the low byte first, "BC" with the
  // high byte first.
  uloNativeToLE(out, 0x414243, 2);
  uloNativeToBE(out + 2, 0x414243, 2);
  EXPECT_EQ(std::string(out, out + 4), "CBBC");
}

TEST_F(TypedIO, RecordsArePackedInTheFileAndAlignedInMemory) {
  // In memory, "0" is padding that was cleared and "." was left alone.
  const struct {
    // Members in square brackets and unions take room in memory but no bytes in the file. In
    // "C[2S]2C" the bracket fills bytes 2 to 5, so "bb" lands at 6. A record is padded to its
    // widest member: "LS" takes 6 bytes in the file and 8 in memory.
    const char* descriptor;
    uint32_t count;
    std::string bytes, memory;
  } cases[] = {
      {"LS", 2, "aaaabbccccdd", "aaaabb00ccccdd00"},
      {"cscl", 1, "abbcdddd", "a.bbc000dddd"},
      {"C{CL}C", 1, "abccccd", "a000b000ccccd000"},
      {"{C}L", 1, "abbbb", "a000bbbb"},
      {"C[2S]2C", 1, "abb", "a.....bb"},
      {"2C(L|2D)S", 1, "aabb", "aa000000................bb000000"},
      {"(C(S|3C)|L)PC", 1, "a", ".....a00"},
  };
  for (const auto& [descriptor, count, bytes, expected] : cases) {
    SCOPED_TRACE(descriptor);
    // The eight extra dots show a write past the last record.
    std::string memory(expected.size() + 8, '.');
    EXPECT_EQ(uloReadStruct(holding(bytes), descriptor, memory.data(), count), static_cast<int32_t>(count));
    std::replace(memory.begin(), memory.end(), '\0', '0');
    EXPECT_EQ(memory, expected + "........");

    // A record with a union cannot be written and gives 0.
    const bool writable = !std::strchr(descriptor, '(');
    EXPECT_EQ(uloWriteStruct(holding(""), descriptor, memory.data(), count),
              writable ? static_cast<int32_t>(count) : 0);
    if (writable) {
      EXPECT_EQ(contents(), bytes);
    }
  }
}

TEST_F(TypedIO, ShortFilesAndBadDescriptorsGiveNoRecords) {
  char memory[16] = {};
  for (const char* descriptor : {"8C", "2L", "0C", "C(L", "C7"}) {
    EXPECT_EQ(uloReadStruct(holding("a"), descriptor, memory, 2), 0) << descriptor;
  }
  // The unknown letter makes the count 0, yet the members on both sides of it have been read.
  EXPECT_EQ(uloReadStruct(holding("ab"), "CxC", memory, 1), 0);
  EXPECT_STREQ(memory, "ab");
  // Reading from a folder is an error and gives -1, unlike a file that is merely too short.
  EXPECT_EQ(uloReadStruct(open_file("/", ULO_READ).get(), "L", memory, 1), -1);
}

TEST_F(TypedIO, GroupsAndUnionsAreMeasured) {
  // A leading group is measured alone, so its widest member counts 2 and the D behind it is
  // ignored. The second descriptor starts with no group and gives 4, from its last member.
  EXPECT_EQ(GetPadWidth("{CS}D"), 2);
  EXPECT_EQ(GetPadWidth("C{S}f"), 4);
  uint32_t size;
  // The variants take 1 + 3 padding + 4 = 8, 9 and 6 bytes. The largest counts without being
  // rounded up, and the result points at the union's closing bracket.
  EXPECT_STREQ(GetUnionSize("(CL|(S|9C)|3S)D", &size), ")D");
  EXPECT_EQ(size, 9u);
}
