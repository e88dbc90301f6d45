/*
 * Checks one set of file calls over disk files, memory blocks, attached streams and a host's
 * procedure, including the points where these differ. Random traffic is compared with a string as
 * the model, for disk and memory alike. Handles live in OwnedFile, and a test that needs the
 * result of closing releases the handle to uloClose itself. The host's procedure records into a
 * shared list, which is emptied whenever a new host is set up, so a test must compare it before
 * setting up another.
 */
#include "runtime/file.h"

#include <gmock/gmock.h>
#include <unistd.h>
#include <vek/utility.h>

#include <cstring>
#include <vector>

#include "tests/runtime/file_support.h"
#include "tests/support/scratch_folder.h"

using namespace std::literals;
using testing::ElementsAre;

namespace {

class Files : public testing::Test {
 protected:
  ScratchFolder folder_;
};

// Does the same random reads, writes and seeks on a file and on a string, and answers the string.
std::string exercise(UloFile* file) {
  // The fixed seed makes a failing step repeatable.
  std::minstd_rand random(7);
  std::string model;
  size_t position = 0;
  for (int step = 0; step < 600 && !testing::Test::HasFailure(); ++step) {
    // Two steps in three move at most 300 bytes and the third up to 30000, which mixes small and
    // large transfers.
    const int32_t count = 1 + random() % (step % 3 ? 300 : 30000);
    if (const auto choice = random() % 3; choice == 0) {
      const std::string bytes = random_bytes(count, step + 1);
      EXPECT_EQ(write_text(file, bytes), count);
      // An earlier seek may have gone past the end. With 100 bytes and position 150, writing 10
      // gives 160 bytes, and the gap from 100 to 149 must read as zeros.
      model.resize(std::max(model.size(), position + count));
      model.replace(position, count, bytes);
      position += count;
    } else if (choice == 1) {
      // The position may lie past the end, where substr would throw; the clamp makes the expected
      // text empty instead.
      const std::string expected = model.substr(std::min(position, model.size()), count);
      EXPECT_TRUE(read_text(file, count) == expected) << "step " << step;
      position += expected.size();
    } else {
      const int whence = random() % 3;
      const int64_t target = random() % (model.size() + 100);
      const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : model.size();
      EXPECT_EQ(uloSeek(file, target - base, whence), target);
      position = target;
    }
    // Asking for the position after every step catches a drift at once, even if the bytes happened
    // to match.
    EXPECT_EQ(uloSeek(file, 0, SEEK_CUR), static_cast<int64_t>(position));
  }
  return model;
}

std::vector<std::string> lines_of(std::string_view bytes, int32_t size) {
  MemoryBlock block(std::string(bytes) + '\xFF');
  const OwnedFile file = block.open(ULO_READ);
  std::vector<std::string> lines;
  std::string buffer(size, '\0');
  // A line may fill the buffer completely, so the returned length marks its end, not a terminator.
  // A negative length ends the loop.
  for (int32_t length; (length = uloReadLine(file.get(), buffer.data(), size)) >= 0;) {
    lines.push_back(buffer.substr(0, length));
  }
  return lines;
}

// A host that notes its messages, and refuses to open for the instance 0.
std::vector<std::string> messages;

// Opening answers twice the instance, so later messages carry 8 where the opening carried 4, and
// instance 0 yields 0, a refusal. Reading claims 3 bytes whatever was asked. Seeking adds the
// origin to the offset, so that the result shows both arrived.
intptr_t noting_procedure(intptr_t instance, int message, intptr_t first, intptr_t second) {
  messages.push_back(std::to_string(instance) + ":" + std::to_string(message));
  switch (message) {
    case ULOIO_OPEN: return instance * 2;
    case ULOIO_READ: return 3;
    case ULOIO_SEEK: return *reinterpret_cast<int32_t*>(first) + second;
    default: return second;
  }
}

UloIOInfo served_by_host(intptr_t instance) {
  messages.clear();
  UloIOInfo info = {};
  info.open_argument = info.instance = instance;
  info.procedure = noting_procedure;
  return info;
}

}  // namespace

TEST_F(Files, OnDiskBehaveLikeAnArrayOfBytes) {
  OwnedFile file = open_file("a", ULO_CREATE | ULO_READWRITE);
  const std::string model = exercise(file.get());
  // Closing comes before the comparison because written bytes may still be buffered.
  EXPECT_EQ(uloClose(file.release()), 0);
  EXPECT_TRUE(read_file("a") == model);
}

TEST_F(Files, InMemoryGrowAndReopenWithWhatWasWritten) {
  MemoryBlock block("stale");
  // The temporary handle closes at the end of this statement, so the next line reopens a finished
  // block. Creating must also discard the old contents.
  const std::string model = exercise(block.open(ULO_CREATE | ULO_READWRITE, 1024).get());
  EXPECT_TRUE(read_text(block.open(ULO_READ).get(), model.size() + 9) == model);

  // Three bytes replace much longer contents, and the zero byte counts as data, so both the text
  // and the size must come to exactly 3.
  write_text(block.open(ULO_CREATE | ULO_WRITE).get(), "ab\0"s);
  EXPECT_EQ(read_text(block.open(ULO_READ).get(), 99), "ab\0"s);
  EXPECT_EQ(block.info.size, 3u);
}

TEST_F(Files, InMemoryFailWhenTheyCannotGrow) {
  MemoryBlock block("....");
  // Without growth the four bytes are all the room there is. The fifth fails, and flushing and
  // closing report the failure again.
  OwnedFile file = block.open(ULO_CREATE | ULO_WRITE);
  EXPECT_EQ(write_text(file.get(), "abcd"), 4);
  EXPECT_EQ(write_text(file.get(), "e"), -1);
  EXPECT_EQ(FlushUloIO(file.get()), -1);
  EXPECT_EQ(uloClose(file.release()), -1);
}

TEST_F(Files, ThatAreReadOnlyRefuseWritesAndSeeksOutside) {
  write_file("a", "0123456789");
  // The block has 13 bytes, but its contents are expected to end at 10: the 0xFF and the zeros
  // after it do not count.
  MemoryBlock block("0123456789\xFF\0\0"s);
  const OwnedFile on_disk = open_file("a", ULO_READ), in_memory = block.open(ULO_READ);
  EXPECT_EQ(uloSeek(on_disk.get(), 10, SEEK_SET), 10);
  // Position 10 is the end; the disk file accepts it as an absolute target and the memory file
  // does not, though both reach it through SEEK_END below.
  EXPECT_EQ(uloSeek(in_memory.get(), 10, SEEK_SET), -1);
  for (UloFile* file : {on_disk.get(), in_memory.get()}) {
    EXPECT_EQ(uloSeek(file, 9, SEEK_SET), 9);
    // From position 9 these lead to 11, to -1 and beyond what 64 bits hold. A refused seek must
    // not move the position, which the read of "9" confirms.
    for (const int64_t offset : {int64_t{2}, int64_t{-10}, INT64_MAX, INT64_MIN}) {
      EXPECT_EQ(uloSeek(file, offset, SEEK_CUR), -1);
    }
    EXPECT_EQ(write_text(file, "x"), -1);
    EXPECT_EQ(read_text(file, 5), "9");
    EXPECT_EQ(uloSeek(file, 0, SEEK_END), 10);
    EXPECT_EQ(read_text(file, 5), "");
  }
}

TEST_F(Files, ReachBeyondFourGigabytes) {
  constexpr int64_t kFar = 5'000'000'000;
  const OwnedFile file = open_file("sparse", ULO_CREATE | ULO_READWRITE);
  EXPECT_EQ(uloSeek(file.get(), kFar, SEEK_SET), kFar);
  write_text(file.get(), "end");
  // The file is kFar + 3 bytes long, so two back from the end is kFar + 1, where "nd" remains. The
  // offset exceeds 32 bits, and the skipped part is a hole.
  EXPECT_EQ(uloSeek(file.get(), -2, SEEK_END), kFar + 1);
  EXPECT_EQ(read_text(file.get(), 9), "nd");
}

TEST_F(Files, ReportAFailingDisk) {
  OwnedFile full = open_file("/dev/full", ULO_WRITE);
  // Writing to /dev/full fails for lack of space, but these bytes are only buffered. The next byte
  // forces them out and gets the error, and closing still reports it.
  EXPECT_EQ(write_text(full.get(), std::string(12288, 'x')), 12288);
  EXPECT_EQ(write_text(full.get(), "x"), -1);
  EXPECT_EQ(write_text(full.get(), "x"), 0);
  EXPECT_EQ(uloClose(full.release()), -1);
  // A folder can be opened for reading; the error comes with the read.
  EXPECT_EQ(read_text(open_file(".", ULO_READ).get(), 1), "read error");
  EXPECT_FALSE(open_file("missing", ULO_READWRITE));
  EXPECT_EQ(uloClose(nullptr), -1);
}

TEST_F(Files, LeaveAttachedAndStandardStreamsOpen) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "abc", 3), 3);
  // With the writing end closed, a read of 9 meets the end after 3 bytes instead of waiting.
  close(ends[1]);
  UloIOInfo info = {};
  info.stream = fdopen(ends[0], "r");
  EXPECT_EQ(read_text(OwnedFile(uloOpen(nullptr, &info, ULO_ATTACH)).get(), 9), "abc");
  // The attached file is already closed here, so a successful fclose shows that the stream was
  // left to its owner.
  EXPECT_EQ(std::fclose(info.stream), 0);

  testing::internal::CaptureStdout();
  std::fputs("1", stdout);
  // The order 123 requires this write to keep its place among the buffered ones, and the "3"
  // requires stdout to stay open.
  write_text(open_file("stdout", ULO_WRITE).get(), "2");
  std::fputs("3", stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "123");
}

TEST_F(Files, AreServedByAProcedure) {
  UloIOInfo info = served_by_host(4);
  OwnedFile file(uloOpen("name", &info, ULO_READWRITE));
  char buffer[4];
  EXPECT_EQ(uloReadChar(file.get(), buffer, 4), 3);
  EXPECT_EQ(uloRead(file.get(), buffer, 2), -1) << "more than was asked for";
  EXPECT_EQ(uloWriteChar(file.get(), "ab", 2), 2);
  EXPECT_EQ(uloSeek(file.get(), 70, SEEK_END), 72);
  // This offset does not fit the 32 bits the procedure reads, so the seek fails without a message,
  // and only one 8:4 is noted.
  EXPECT_EQ(uloSeek(file.get(), int64_t{1} << 32, SEEK_SET), -1);
  file.reset();
  uloOpen("name", &info, ULO_EXIST);
  uloOpen("name", &info, ULO_DELETE);
  // Attaching sends no opening message, and closing an attached file sends none either.
  uloClose(uloOpen(nullptr, &info, ULO_ATTACH));
  EXPECT_THAT(messages, ElementsAre("4:1", "8:2", "8:2", "8:3", "8:4", "8:5", "0:6", "0:7"));
}

TEST_F(Files, ThatAProcedureRefusesAreOpenedByName) {
  write_file("a", "disk");
  UloIOInfo info = served_by_host(0);
  EXPECT_EQ(read_text(OwnedFile(uloOpen("a", &info, ULO_READ)).get(), 9), "disk");
  // The host is asked first here too, hence the second 0:1, but an empty name leaves nothing to
  // open on disk.
  EXPECT_EQ(uloOpen("", &info, ULO_READ), nullptr);
  EXPECT_THAT(messages, ElementsAre("0:1", "0:1"));
}

TEST_F(Files, AreReadAndWrittenByLines) {
  // A carriage return with a line feed counts as one ending, and text without an ending is not
  // returned as a line.
  EXPECT_THAT(lines_of("a\r\nb\rc\n\nunended", 9), ElementsAre("a", "b", "c", ""));
  // A full buffer cuts a line: at size 3, abcde arrives as abc and de.
  EXPECT_THAT(lines_of("abcde\nf\r", 3), ElementsAre("abc", "de"));
  for (const auto& [format, bytes] : {std::pair(ULO_LINE_CRLF, "a\r\n"), {ULO_LINE_CR, "a\r"}, {ULO_LINE_LF, "a\n"}}) {
    // Creating empties the file on each pass, so no format is known until one is set.
    const OwnedFile file = open_file("a", ULO_CREATE | ULO_READWRITE);
    EXPECT_EQ(uloGetLineFormat(file.get()), -1);
    uloSetLineFormat(file.get(), format);
    EXPECT_EQ(uloWriteLine(file.get(), "ab", 1), 1);
    uloSeek(file.get(), 0, SEEK_SET);
    EXPECT_EQ(uloGetLineFormat(file.get()), format);
    EXPECT_EQ(read_text(file.get(), 9), bytes);
  }
}

TEST_F(Files, AreCopiedWholeOrReportedAsNotCopied) {
  const std::string bytes = random_bytes(30000);
  write_file("from", bytes);
  EXPECT_EQ(uloCopy("from", "to"), 0);
  EXPECT_LT(uloCopy("missing", "to"), 0);
  EXPECT_LT(uloCopy(".", "to"), 0);
  // The two failed copies must have left the earlier copy untouched.
  EXPECT_TRUE(read_file("to") == bytes);
  write_file("small", "x");
  // One byte fits in a buffer, so the full disk may show only when the copy is flushed or closed.
  EXPECT_LT(uloCopy("small", "/dev/full"), 0);
  EXPECT_TRUE(delete_file("to"));
  EXPECT_FALSE(delete_file("to"));
  EXPECT_FALSE(file_exists("to"));
}

TEST_F(Files, HaveBaseNames) {
  char out[32];
  // A backslash takes precedence over a slash, so a\b/c.d keeps b/c. Only the last extension is
  // dropped, which leaves nothing of .ini.
  for (const auto& [path, base] : {std::pair("/a.b/c.d.e", "c.d"), {"a\\b/c.d", "b/c"}, {"c:x", "x"}, {".ini", ""}}) {
    EXPECT_STREQ(s_getname(out, path), base);
  }
}

TEST_F(Files, ThatAreTemporaryAreCreatedPrivatelyWhereTheHostSays) {
  char first[VEK_PATH_SIZE], second[VEK_PATH_SIZE];
  ASSERT_EQ(UTSetTempDirectory(folder_.path().c_str()), 0);
  ASSERT_EQ(ULOGetTempFileName(0, nullptr, 0, first), 1);
  EXPECT_THAT(first, testing::StartsWith(folder_.path() + "/"));
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(first).permissions(), perms::owner_read | perms::owner_write);

  EXPECT_EQ(UTSetTempDirectory(std::string(256, '/').c_str()), -1);
  // Repeated slashes still name /tmp, and 253 characters are accepted as a folder, but no room is
  // left for a file name, so creating one answers 0.
  ASSERT_EQ(UTSetTempDirectory((std::string(250, '/') + "tmp").c_str()), 0);
  EXPECT_EQ(ULOGetTempFileName(0, nullptr, 0, second), 0);

  // Null brings back the default folder, which also keeps the setting from leaking into later
  // tests.
  UTSetTempDirectory(nullptr);
  ASSERT_EQ(ULOGetTempFileName(0, nullptr, 0, second), 1);
  EXPECT_EQ(std::filesystem::path(second).parent_path(), "/tmp");
  // This file lies outside the scratch folder, so the test deletes it itself.
  EXPECT_TRUE(delete_file(second));
}
