// A host may keep the filter for as long as it runs, so no import may leave anything behind, however it ends.

#include "tests/endurance/documents.h"
#include "tests/endurance/faults.h"
#include "tests/filter/test_host.h"

namespace {

using namespace std::string_literals;

struct Job {
  std::string input;  // without one, the file is missing
  int32_t result;
  int calls_to_cancel = 0;
  const char* output = "out.svg";
};

const std::string kBusy = "save /Courier 9 selectfont 9 9 moveto (a) true charpath clip gsave 99 array ";
const std::string kOpenFilters =
    "(41>) /ASCIIHexDecode filter dup read pop pop 9 () /SubFileDecode filter "
    "(system.ps) (r) file << /K -1 >> /CCITTFaxDecode filter currentfile /DCTDecode filter ";

const Job kJobs[] = {
    {kSmallDocument, VEK_OK},
    {kVariedDocument, VEK_OK},
    {in_device_space(kBusy + kOpenFilters), VEK_OK},
    {in_device_space(kBusy + kOpenFilters + "nosuchoperator"), VEK_ERROR_RUN_FAILED},
    {in_device_space(kBusy + "{ (never closed"), VEK_ERROR_RUN_FAILED},
    {in_device_space(kBusy + "/f { f 1 } def f"), VEK_ERROR_RUN_FAILED},
    {in_device_space("8 8 8 matrix <ffd8ffdb0043> /DCTDecode filter image"), VEK_ERROR_RUN_FAILED},
    {in_device_space("9 9 8 matrix { 1 0 idiv } image"), VEK_ERROR_RUN_FAILED},
    {in_device_space("(nosuchfile) run"), VEK_ERROR_RUN_FAILED},
    // A binary sequence that claims 2 GB is a VMerror that costs no memory.
    {in_device_space(kBusy + "\x80\x00\x00\x01\x7f\xff\xff\xff"s), VEK_ERROR_RUN_FAILED},
    {kSmallDocument, VEK_ERROR_CANCELLED, 1},
    {in_device_space(kBusy + kOpenFilters + "{ 0 0 9 9 rectfill } loop"), VEK_ERROR_CANCELLED, 200},
    {"", VEK_ERROR_NO_INPUT},
    {kSmallDocument, VEK_ERROR_OUTPUT_OPEN, 0, "nowhere/out.svg"},
};

void run(TestHost& host, const Job& job) {
  std::filesystem::remove("input.ps");
  if (!job.input.empty()) write_file("input.ps", job.input);
  host.wants_to_cancel = [left = job.calls_to_cancel]() mutable { return --left == 0; };
  EXPECT_EQ(host.import_named("input.ps", job.output), job.result) << job.input;
  host.errors = Lines();
  host.progress = std::vector<int>();
}

void expect_flat(int rounds, bool count_heap, const std::function<void(int round)>& work) {
  // The C library and libjpeg set some things up on first use.
  for (int round = 0; round < std::ssize(kJobs); ++round) work(round);
  const Holdings before = Holdings::now();
  for (int round = 0; round < rounds && !testing::Test::HasFailure(); ++round) {
    work(round);
    const Holdings now = Holdings::now();
    EXPECT_TRUE(count_heap ? is_level(now, before) : now.descriptors == before.descriptors)
        << before << " became " << now << " in round " << round;
  }
}

TEST(LongLife, AThousandImportsLeaveNothingBehind) {
  TestHost host(SVG_WRITER);
  expect_flat(1000, true, [&](int round) {
    host.setup().options.box_mode = round % 5 == 4 ? VEK_BOX_COMPUTE_ALWAYS : VEK_BOX_FROM_COMMENT;
    run(host, kJobs[round % std::size(kJobs)]);
  });
}

TEST(LongLife, TheLibraryCanBeLoadedAndUnloadedAgainAndAgain) {
  TestHost host(SVG_WRITER);
  // The sanitizer adds exit handlers of its own at each loading, so there the heap is left to its leak check.
  expect_flat(100, !kSanitized, [&](int round) {
    host.select_pages({1});
    run(host, kJobs[round % std::size(kJobs)]);
    host.unload();
    for (const char* library : {FILTER_LIBRARY, SVG_WRITER}) EXPECT_FALSE(dlopen(library, RTLD_LAZY | RTLD_NOLOAD));
    host.load();
  });
}

}  // namespace
