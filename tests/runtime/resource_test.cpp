/*
 * Appends resources to a file with other content, then loads, lists and removes them. Records lie
 * in blocks behind the content, and a block is recognised from the end of the file backwards. The
 * helpers turn results into plain strings, so that a missing resource ("null") differs from an
 * empty one. Damaged files and failed writes are covered as well.
 */
#include "runtime/resource.h"

#include <gtest/gtest.h>

#include "runtime/string_table.h"
#include "tests/runtime/file_support.h"
#include "tests/support/scratch_folder.h"

using namespace std::literals;

namespace {

class Resources : public testing::Test {
 protected:
  Resources() { write_file("file", "content"); }

 private:
  ScratchFolder folder_;
};

// The record points into the by-value string, which lives until the call has returned.
int add(uint32_t type, uint32_t id, std::string bytes, decltype(uloAddResource) how = uloAddResource) {
  const UloResource resource{type, id, static_cast<uint32_t>(bytes.size()), reinterpret_cast<uint8_t*>(bytes.data())};
  return how("file", &resource);
}

std::string text_of(UloResource* loaded) {
  const OwnedResource resource(loaded);
  return resource ? std::string(resource->bytes().begin(), resource->bytes().end()) : "null";
}

std::string load(uint32_t id) { return text_of(uloLoadResource("file", RES_IMAGE, id)); }

std::string listed(uint32_t type, uint32_t id) {
  std::string text;
  ResourceKey* list = uloListResource("file", type, id);
  // An entry with type 0 ends the list, and a null list gives an empty text.
  for (auto key = list; key && key->type; ++key) text += ResType2String(key->type) + std::to_string(key->id);
  uloFreeResList(list);
  return text;
}

}  // namespace

TEST_F(Resources, AreStoredBigEndianBehindTheContent) {
  EXPECT_EQ(add(RES_IMAGE, 258, "hello"), 0);
  // Behind the 7 bytes of content come type, id, data length and a zero word, then the data, an
  // 8-byte mark and the block's length. That length is 16 + 5 = 21 (0x15) and leaves out the mark
  // and itself.
  EXPECT_EQ(read_file("file"),
            "content\0\0\0\2\0\0\1\2\0\0\0\5\0\0\0\0hello\xff\x0f\xfe\xee\xaa\xaf\xf1\xff\0\0\0\x15"s);
}

TEST_F(Resources, AppendedLastWinUntilRemoved) {
  EXPECT_EQ(load(1), "null");
  add(RES_IMAGE, 1, "old");
  uloAddResource("file", OwnedResource(uloCreateResource(RES_IMAGE, 2)).get());
  add(RES_TEXT, 3, "other type");
  add(RES_IMAGE, 1, "new");
  // Resource 2 exists without data and gives an empty text. Number 3 exists only under another
  // type, so no image is found.
  EXPECT_EQ(load(1) + "," + load(2) + "," + load(3), "new,,null");
  EXPECT_EQ(uloRemoveResources("file"), 0);
  EXPECT_EQ(load(1), "old");
  // Three blocks are left, so the fourth call finds none and must not touch the content.
  for (int i = 0; i < 4; ++i) uloRemoveResources("file");
  EXPECT_EQ(read_file("file"), "content");
  EXPECT_EQ(uloRemoveResources("missing"), 1);
}

TEST_F(Resources, JoinTheLastBlockAndAreListed) {
  add(RES_IMAGE, 1, "earlier");
  add(RES_IMAGE, 2, "first");
  // uloWriteResource extends the last block instead of starting a new one. A list shows that block
  // only, while loading also searches the earlier ones.
  EXPECT_EQ(add(String2ResType("TEXT"), 2, "second", uloWriteResource), 0);
  EXPECT_EQ(add(9, 3, "third", uloWriteResource), 0);
  EXPECT_EQ(listed(RES_ANY, RES_ANY), "IMAGE2TEXT2** Invalid Type **3");
  EXPECT_EQ(listed(RES_TEXT, RES_ANY), "TEXT2");
  EXPECT_EQ(uloListResource("file", RES_ANY, 1), nullptr);
  EXPECT_EQ(load(1) + load(2), "earlierfirst");
}

TEST_F(Resources, SurviveAFailedAppend) {
  add(RES_IMAGE, 1, "kept");
  const std::string before = read_file("file");
  for (const auto how : {uloAddResource, uloWriteResource}) {
    // The temporary limit lasts to the end of the full expression and so covers the call behind
    // the comma. The file has 39 bytes before it, and 200 more exceed the limit of 100.
    const int result = (FileSizeLimit(100), add(RES_IMAGE, 2, std::string(200, 'x'), how));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(read_file("file"), before);
  }
}

TEST_F(Resources, WithADamagedLengthAreNull) {
  add(RES_IMAGE, 1, "hello");
  const std::string sound = read_file("file");
  const size_t data_length = 7 + 8, block_length = sound.size() - 4;
  // The data length becomes 6 where 5 bytes are present. A block length of 29 would begin one byte
  // before the file, as only 21 + 7 = 28 bytes precede the mark. The value 0xFFFFFFF4 is -12,
  // which cancels the 12 bytes of mark and length, so a walk backwards would not move.
  const std::pair<size_t, std::string> damages[] = {
      {data_length, "\0\0\0\6"s},         {data_length, "\xff\xff\xff\xff"}, {block_length, "\0\0\0\0"s},
      {block_length, "\xff\xff\xff\xf4"}, {block_length, "\0\0\0\x1d"s},     {block_length - 4, "mark"},
  };
  for (const auto& [offset, bytes] : damages) {
    write_file("file", std::string(sound).replace(offset, 4, bytes));
    EXPECT_EQ(load(1) + load(2) + listed(RES_ANY, RES_ANY), "nullnull") << offset;
  }
}

TEST_F(Resources, HoldStringTables) {
  write_file("source", "0x10|Hello|\n7||\nno text\n 010|a b\r\n");
  const std::string stored = text_of(uloCompileStringTable("source", 5));
  // A string's record holds its length, id, a zero word and the text, padded to a multiple of
  // four: 12 + 8 = 20 (0x14) for "Hello". The last length is negated, -16, to end the table. Ids
  // follow the C prefixes, so 010 is 8, and lines without a text are skipped.
  EXPECT_EQ(stored, "\0\0\0\x14\0\0\0\x10\0\0\0\0Hello\0\0\0\xff\xff\xff\xf0\0\0\0\x08\0\0\0\0a b\0"s);
  // A missing source still gives a resource, but one without data.
  EXPECT_EQ(text_of(uloCompileStringTable("missing", 5)), "");
  add(RES_STRINGTABLE, 5, stored);

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  uloListStringTable("file", 5, 0);
  uloStripStringTable("file", "base", 5, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Resource Type[3]: STRINGTABLE\nResource ID:      5\nData Length:      36\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "   16: Hello\n    8: a b\nunxrc /e $e /r base.S_5 /i 5 /t STRINGTABLE\n");
  EXPECT_EQ(read_file("base.S_5"), "0x0010|Hello|\n0x0008|a b|\n");

  // The first length is replaced by 0, by 36, which reaches the table's end without a negated last
  // record, by one far too large, and by the lowest 32-bit number, which has no positive
  // counterpart.
  for (const std::string& size : {"\0\0\0\0"s, "\0\0\0\x24"s, "\x7f\0\0\0"s, "\x80\0\0\0"s}) {
    add(RES_STRINGTABLE, 5, size + stored.substr(4));
    EXPECT_EQ(uloLoadStringTable("file", 5, nullptr), nullptr);
  }
}
