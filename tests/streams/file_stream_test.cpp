/*
 * Covers how a name turns into a stream (built-in resource, file under the search prefix, or the
 * input of the published import) and how the streams then read, write, seek and report progress.
 * The tests work with relative names in a scratch folder. contents() reduces an outcome to one
 * string: the text read, "no stream" for a null stream, or "bad data" when reading traps, in which
 * case the text read before the trap is lost.
 */
#include "streams/file_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include "base/trap.h"
#include "runtime/resource.h"
#include "streams/header_probe.h"
#include "streams/masked_stream.h"
#include "streams/ps_input.h"
#include "tests/support/chunked_stream.h"
#include "tests/support/published_import.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::string_literals;

std::string contents(const Ref<FFs>& stream) {
  return stream ? trap_guard("bad data"s, [&] { return rest_of(*stream); }) : "no stream";
}

std::string contents(std::string_view name) { return contents(FFSBASE_New(name, FFS_READ)); }

// A host that serves a few bytes at a time, cannot seek, and fails from some position on.
struct HostInput {
  std::string text;
  size_t failure = std::string::npos;
  size_t position = 0;

  // Opening rewinds and answers the instance as the handle. A read is refused only if it begins at
  // or after failure, so with 10 the host serves bytes 0 to 4 and 5 to 9 and then fails. At the
  // end of the text copy() yields 0. Messages other than open and read get -1.
  static intptr_t serve(intptr_t instance, int message, intptr_t buffer, intptr_t) {
    HostInput& input = *reinterpret_cast<HostInput*>(instance);
    if (message == ULOIO_OPEN) return input.position = 0, instance;
    if (message != ULOIO_READ || input.position >= input.failure) return -1;
    const size_t count = input.text.copy(reinterpret_cast<char*>(buffer), 5, input.position);
    input.position += count;
    return count;
  }

  // The import keeps this object's address, so the HostInput must stay in place while streams read
  // from it.
  void offer_to(PublishedImport& import) {
    import.setup->options.io_proc = serve;
    import.params.io_instance = reinterpret_cast<intptr_t>(this);
  }
};

// Global because the progress callback is a plain function with no argument for a context; the
// fixture clears it before each test.
std::vector<int> percents;
int note_percent(int percent) { return percents.push_back(percent), 0; }

class FileStream : public testing::Test {
 protected:
  FileStream() { percents.clear(); }
  // Search path, progress callbacks and resources are process-wide and would otherwise carry over
  // into the next test.
  ~FileStream() override {
    FFS_SetSearchPath(nullptr);
    FFSBASE_SetProgress("", nullptr);
    FFSMASK_SetProgress(nullptr);
    use_resources_of("");
  }

  // Resource 3 is what the name "startup.ps" opens. A failed ASSERT_EQ leaves just this function,
  // and the calling test goes on without the resource.
  void install_startup_file(std::string text) {
    const std::string library = folder_.path() + "/library";
    const UloResource resource = {RES_IMAGE, 3, static_cast<uint32_t>(text.size()),
                                  reinterpret_cast<uint8_t*>(text.data())};
    ASSERT_EQ(uloAddResource(library.c_str(), &resource), 0);
    use_resources_of(library);
  }

  ScratchFolder folder_;
};

TEST_F(FileStream, TakesBuiltInNamesFromThePrefixOrTheResourcesOnly) {
  install_startup_file("built in");
  write_file("startup.ps", "the input");
  write_file("fonts.dat", "planted");
  EXPECT_EQ(contents("startup.ps"), "built in");
  EXPECT_EQ(contents("./fonts.dat"), "no stream") << "outside an import";

  // The import has the same name as a built-in file. The plain name keeps meaning the built-in
  // one, and openable_input_name() gives the name that reaches the input.
  const PublishedImport import("startup.ps");
  FFS_SetSearchPath("");
  EXPECT_EQ(contents("startup.ps"), "built in");
  EXPECT_EQ(contents("fonts.dat"), "no stream");
  EXPECT_EQ(contents("f13.dat"), "");
  EXPECT_EQ(contents("System.ps"), "no stream");
  EXPECT_FALSE(is_import_input("startup.ps"));
  EXPECT_TRUE(is_import_input(openable_input_name("startup.ps")));
  EXPECT_EQ(contents(openable_input_name("startup.ps")), "the input");

  write_file("own/startup.ps", "the embedder's");
  write_file("own/other", "found");
  FFS_SetSearchPath("own/");
  // A file under the prefix comes before the resource, and the stream is readable although
  // FFS_WRITE was asked for.
  EXPECT_EQ(contents(FFSBASE_New("startup.ps", FFS_WRITE)), "the embedder's");
  EXPECT_EQ(contents("other"), "found");
  EXPECT_EQ(contents("/other"), "no stream");
  // The name has a null character inside and must not be cut down to "other", which exists.
  EXPECT_EQ(contents("other\0x"s), "no stream");
  EXPECT_EQ(contents(open_disk_file("stdin", FFS_READ)), "no stream");
}

TEST_F(FileStream, KeepsABuiltInFileWithinItsBounds) {
  install_startup_file("abcd");
  const Ref<FFs> stream = FFSBASE_New("startup.ps", FFS_READ);
  // Positions outside the four bytes are moved to the nearest end, so 10 beyond the end is the end
  // and -5 is the start. A disk file refuses a seek to before its start instead.
  EXPECT_TRUE(stream->ffsSeek(10, FFS_SEEK_END));
  EXPECT_EQ(stream->ffsPeek(), FFS_EOF);
  stream->ffsSeek(-5, FFS_SEEK_SET);
  EXPECT_EQ(stream->ffsGetc(), 'a');
  stream->ffsSeek(1, FFS_SEEK_CUR);
  EXPECT_EQ(contents(stream), "cd");
}

TEST_F(FileStream, DeliversEveryByteOfTheInputHoweverItComes) {
  // The last number ends with the text, with no line end behind it, so losing the final byte would
  // turn 45 into 4.
  const std::string text = "%!PS\r%%Pages: 12\r%%BoundingBox: 1 2 3 45";
  const auto expect_input = [&](std::string_view name) {
    EXPECT_EQ(contents(FFSPS_New(name, 0, nullptr)), text);
    float box[4] = {};
    int32_t count = 0;
    EXPECT_EQ(psbbox(import_input_name(), box), 1);
    EXPECT_EQ(box[3], 45);
    EXPECT_EQ(psnpages(import_input_name(), &count), 1);
    EXPECT_EQ(count, 12);
  };
  {
    const PublishedImport import("A.EPS");
    write_file("A.EPS", text);
    write_file("a.eps", "another file");
    // The names differ only in case. The request counts as the import, and the import's own
    // spelling decides which of the two files is read.
    expect_input("a.eps");
  }
  {
    PublishedImport import("served");
    HostInput host{text};
    host.offer_to(import);
    expect_input("served");
  }
  PublishedImport import;
  // The second round adds an end mark to the data in memory, which must not show up in what is
  // read.
  for (const std::string& end_mark : {""s, "\xFF\0\0"s}) {
    import.supply(text + end_mark);
    expect_input("");
  }
}

TEST_F(FileStream, TellsAReadErrorFromTheEnd) {
  PublishedImport import("served");
  HostInput host{"%!PS and so on\n%%BoundingBox: 0 0 1 1", 10};
  host.offer_to(import);
  const Ref<FFs> stream = FFSBASE_New("served", FFS_READ);
  EXPECT_EQ(contents(stream), "bad data");
  // The host would now go on, but a stream that has failed stays failed.
  host.failure = std::string::npos;
  EXPECT_EQ(contents(stream), "bad data");
  host.failure = 10;
  float box[4];
  // The bounding box comment starts at offset 15, behind the failure, so the answer is an error
  // and not merely "none found".
  EXPECT_EQ(psbbox("served", box), -1);
}

TEST_F(FileStream, WritesAsItsModeSays) {
  const struct {
    uint32_t mode;
    const char* result;
  } cases[] = {{FFS_WRITE, "XY"}, {FFS_READ | FFS_WRITE, "XYcd"}, {FFS_WRITE | FFS_APPEND, "abcdXY"}};
  for (const auto& [mode, result] : cases) {
    write_file("old", "abcd");
    std::filesystem::remove("new");
    // Each stream closes at the end of its statement, so the bytes are in the file before it is
    // read below.
    for (const char* name : {"old", "new"}) open_disk_file(name, mode)->ffsWrite(as_bytes("XY").data(), 2);
    EXPECT_EQ(read_file("old"), result);
    EXPECT_EQ(read_file("new"), "XY");
  }
  const Ref<FFs> full = open_disk_file("/dev/full", FFS_WRITE);
  // The byte may only have reached a buffer, so it is finish() that has to report the full device.
  full->ffsPutc('x');
  EXPECT_FALSE(full->finish());
}

// Each write of an appending stream goes to the end of the file as it is then, after what other streams or processes
// wrote, and the stream's position follows it there.
TEST_F(FileStream, AppendsAtTheEndAsItThenIs) {
  write_file("log", "old");
  const Ref<FFs> first = open_disk_file("log", FFS_WRITE | FFS_APPEND);
  const Ref<FFs> second = open_disk_file("log", FFS_READ | FFS_WRITE | FFS_APPEND);
  // The file grows from 3 bytes to 5 with AB, 7 with cd, 9 with EF and 10 with G. Nothing may
  // linger in a buffer, as each write has to land behind the one before. Each stream's position
  // stays behind its own last write, hence 10 and 9.
  EXPECT_EQ(first->ffsWrite(as_bytes("AB").data(), 2), 2);
  std::ofstream("log", std::ios::app) << "cd";
  EXPECT_EQ(second->ffsWrite(as_bytes("EF").data(), 2), 2);
  EXPECT_TRUE(first->ffsPutc('G'));
  EXPECT_EQ(read_file("log"), "oldABcdEFG");
  EXPECT_EQ(first->ffsTell(), 10);
  EXPECT_EQ(second->ffsTell(), 9);
  EXPECT_TRUE(second->ffsSeek(1, FFS_SEEK_SET));
  EXPECT_EQ(second->ffsGetc(), 'l');
  // The read left the position at 2, but H still goes to the end, and the position moves there
  // with it.
  EXPECT_TRUE(second->ffsPutc('H'));
  EXPECT_EQ(contents(second), "");
  EXPECT_TRUE(second->ffsSeek(0, FFS_SEEK_SET));
  EXPECT_EQ(contents(second), "oldABcdEFGH");
}

TEST_F(FileStream, KeepsOnePositionForReadingWritingAndSeeking) {
  write_file("file", "abcd" + std::string(100000, '.') + "yz");
  const Ref<FFs> stream = open_disk_file("file", FFS_READ | FFS_WRITE);
  EXPECT_EQ(stream->ffsGetc(), 'a');
  EXPECT_EQ(stream->ffsPeek(), 'b');
  EXPECT_EQ(stream->ffsLength(), 100006);
  EXPECT_EQ(stream->ffsTell(), 1);
  // Peeking and asking for the length leave the position at 1, so X replaces b even though b has
  // already been looked at.
  EXPECT_TRUE(stream->ffsPutc('X'));
  EXPECT_EQ(stream->ffsGetc(), 'c');
  // From position 3 this would lead to -1.
  EXPECT_FALSE(stream->ffsSeek(-4, FFS_SEEK_CUR));
  EXPECT_TRUE(stream->ffsSeek(-2, FFS_SEEK_END));
  EXPECT_EQ(contents(stream), "yz");
  EXPECT_TRUE(stream->ffsSeek(0, FFS_SEEK_SET));
  EXPECT_EQ(contents(stream), "aXcd" + std::string(100000, '.') + "yz");
}

TEST_F(FileStream, SwitchesTbcpAtTheExactByte) {
  write_file("file", "\3a\3b\1\3D\33c\3\1d\3!not this");
  for (const bool masked : {false, true}) {
    Ref<FFs> stream = open_disk_file("file", FFS_READ);
    // Fourteen bytes reach exactly through the exclamation mark.
    if (masked) stream = FFSMASK_New(stream.get(), {{0, 14}});
    std::string text;
    for (int i = 0; i < 6; ++i) {
      // The first two bytes, 3 and a, are read plainly. With TBCP on, a 3 is dropped and a 1 flips
      // bit 0x40 of the next byte, also across a 3 in between: D, 0x44, becomes 4. After c the
      // mode goes off, and the 3 and 1 that follow must come through as they are.
      if (i == 2) stream->ffsSetTBCP(true);
      text += static_cast<char>(stream->ffsGetc());
    }
    stream->ffsSetTBCP(false);
    EXPECT_EQ(text + contents(stream), "\3ab\4\33c\3\1d\3!"s + (masked ? "" : "not this"));
  }
  // An escaped x is not valid, nor is an escape with nothing behind it.
  for (const char* text : {"\1x", "\1"}) {
    write_file("file", text);
    const Ref<FFs> stream = open_disk_file("file", FFS_READ);
    stream->ffsSetTBCP(true);
    EXPECT_EQ(contents(stream), "bad data");
  }
}

TEST_F(FileStream, EndsAMaskedStreamForGoodWhereItsSourceEndsEarly) {
  write_file("file", "abc");
  const struct {
    std::vector<ByteRange> segments;
    const char* text;
    int64_t end;
  } cases[] = {
      {{{1, 9}, {0, 1}}, "bc", 2},          // the source ends within a segment
      {{{0, 1}, {50, 3}, {2, 1}}, "a", 1},  // a segment begins beyond the source's end
  };
  for (const auto& [segments, text, end] : cases) {
    // The source has three bytes. Once a segment falls short, the segments after it are not served
    // even if their bytes exist, and the position stays at the count delivered.
    const Ref<FFs> stream = FFSMASK_New(open_disk_file("file", FFS_READ).get(), segments);
    EXPECT_EQ(contents(stream), text);
    EXPECT_EQ(stream->ffsGetc(), FFS_EOF);
    EXPECT_EQ(stream->ffsPeek(), FFS_EOF);
    EXPECT_EQ(stream->ffsTell(), end);
    EXPECT_TRUE(stream->ffsSeek(0, FFS_SEEK_SET));
    EXPECT_EQ(contents(stream), text);
  }
}

TEST_F(FileStream, ReportsEachPercentOfASmallOrLargeInput) {
  const PublishedImport import("input");
  std::vector<int> all(101);
  std::iota(all.begin(), all.end(), 0);
  write_file("input", "");
  FFSBASE_SetProgress("input", note_percent);
  // 250 bytes have fewer than three to a percent; 30000000 times 100 no longer fits in 32 signed
  // bits. Only the exact name that was registered reports, or the list would hold more than one
  // run.
  for (const size_t size : {250, 30000000}) {
    std::filesystem::resize_file("input", size);
    FFSBASE_New("./input", FFS_READ)->ffsFlush();
    FFSBASE_New("input", FFS_READ)->ffsFlush();
    EXPECT_EQ(std::exchange(percents, {}), all);
  }
  FFSMASK_SetProgress(note_percent);
  FFSMASK_New(open_disk_file("input", FFS_READ).get(), {{0, 1}, {9, 25000000}})->ffsFlush();
  // Each of the two segments counts as half, whatever its size, so the single byte of the first
  // takes the figure from 0 straight to 50.
  all.erase(all.begin() + 1, all.begin() + 50);
  EXPECT_EQ(percents, all);
}

}  // namespace
