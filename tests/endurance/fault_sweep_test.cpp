// Fails the first call of a kind, then the second, and so on, through everything that a host asks of the filter.

#include <algorithm>
#include <cstring>
#include <map>
#include <span>

#include "tests/endurance/documents.h"
#include "tests/endurance/faults.h"
#include "tests/filter/test_host.h"

namespace {

namespace fs = std::filesystem;

// Under the sanitizers every string and array is a heap block, and an import takes ten times as long. There a call is
// failed only the first time that its chain of callers comes up.
constexpr bool kDistinctCallsOnly = kSanitized;

using Files = std::map<std::string, std::string>;

Files take_output() {
  Files files;
  for (const auto& entry : fs::directory_iterator("out")) files[entry.path().filename()] = read_file(entry);
  for (const auto& [name, bytes] : files) fs::remove("out/" + name);
  return files;
}

// Serves the small document a few bytes at a time, so that it can break off anywhere. An instance is a position.
intptr_t serve_in_pieces(intptr_t instance, int message, intptr_t first, intptr_t second) {
  constexpr intptr_t kSize = sizeof kSmallDocument - 1, kPiece = 5;
  auto* const position = reinterpret_cast<intptr_t*>(instance);
  switch (message) {
    case ULOIO_OPEN: return reinterpret_cast<intptr_t>(new (std::nothrow) intptr_t{});
    case ULOIO_READ: {
      if (must_fail(Call::kRead)) return -1;
      const intptr_t count = std::min({second, kPiece, kSize - *position});
      std::memcpy(reinterpret_cast<void*>(first), kSmallDocument + *position, count);
      *position += count;
      return count;
    }
    case ULOIO_SEEK: {
      if (must_fail(Call::kSeek)) return -1;
      const intptr_t base = second == SEEK_SET ? 0 : second == SEEK_CUR ? *position : kSize;
      return *position = base + *reinterpret_cast<int32_t*>(first);
    }
    case ULOIO_CLOSE: delete position; return 0;
    default: return -1;
  }
}

// A long sweep is dealt out to several tests, which can run side by side.
struct Share {
  int part = 0;
  int parts = 1;
};

using Work = std::function<int32_t()>;
using Check = std::function<void(int32_t result)>;  // also releases what the work has made

int32_t work_with_fault(const Work& work, FaultPlan plan, int64_t number) {
  const Fault fault(plan, number);
  return work();
}

// Does the work once for each call that it makes, with that call failing. Nothing may stay behind.
void sweep(FaultPlan plan, const Work& work, const Check& check, Share share = {}) {
  int32_t result = 0;
  const std::vector<int64_t> numbers = survey(plan.call, kDistinctCallsOnly, [&] { result = work(); });
  check(result);
  ASSERT_FALSE(numbers.empty());
  int swept = 0;
  for (size_t i = share.part; i < numbers.size() && !testing::Test::HasFailure(); i += share.parts, ++swept) {
    SCOPED_TRACE("call " + std::to_string(numbers[i]));
    const Holdings before = Holdings::now();
    check(work_with_fault(work, plan, numbers[i]));
    EXPECT_PRED2(is_level, Holdings::now(), before);
  }
  std::cout << swept << " failure points\n";
}

struct Subject {
  const char* name;
  const char* document;
  const char* profile;
  UloIOProc io_proc;
  size_t pages_shown;  // these are complete, and stay, even when the import fails afterwards
};

const Subject kSmall = {"Small", kSmallDocument, "BoundingBox=Always\n", nullptr, 0};
const Subject kServed = {"Served", kSmallDocument, "BoundingBox=Always\n", serve_in_pieces, 0};
const Subject kVaried = {"Varied", kVariedDocument, "DeviceFonts=Yes\n", nullptr, 2};

struct Sweep {
  const Subject* subject;
  FaultPlan plan;
  Share share = {};
};

void PrintTo(const Sweep& sweep, std::ostream* out) {
  constexpr const char* kCalls[] = {"Allocations", "Opens", "Reads", "Seeks", "Writes"};
  *out << sweep.subject->name << kCalls[static_cast<int>(sweep.plan.call)] << (sweep.plan.lasting ? "ForGood" : "Once");
  if (sweep.share.parts > 1) *out << sweep.share.part + 1;
}

std::vector<Sweep> all_sweeps() {
  constexpr int kAllocationParts = 3;
  std::vector<Sweep> sweeps;
  for (const bool lasting : {false, true}) {
    for (const Subject* subject : {&kSmall, &kVaried}) {
      for (int part = 0; part < kAllocationParts; ++part) {
        sweeps.push_back({subject, {Call::kAllocate, lasting}, {part, kAllocationParts}});
      }
      for (const Call call : {Call::kOpen, Call::kRead, Call::kSeek, Call::kWrite}) {
        sweeps.push_back({subject, {call, lasting}});
      }
    }
    for (const Call call : {Call::kRead, Call::kSeek}) sweeps.push_back({&kServed, {call, lasting}});
  }
  return sweeps;
}

class FaultSweep : public testing::TestWithParam<Sweep> {
 protected:
  void SetUp() override {
    fs::create_directory("out");
    write_file("input.ps", subject_.document);
    host_.use_profile(subject_.profile);
    host_.escape(VEK_ESCAPE_IO_PROC, VEK_ESCAPE_WORD_SIZE, reinterpret_cast<void*>(subject_.io_proc));
    host_.status.data = &reports_;
    host_.status.callback = count_reports;
    ASSERT_EQ(import(), VEK_OK);
    right_ = take_output();
    ASSERT_EQ(right_.size(), std::max<size_t>(subject_.pages_shown, 1));
  }

  int32_t import() {
    reports_ = 0;
    return host_.entry<ImportFileProc>(VEK_ENTRY_IMPORT_FILE)(nullptr, "", "out/page.svg", "input.ps", &host_.params);
  }

  void expect_right_pictures(int32_t result) {
    EXPECT_EQ(result, VEK_OK);
    EXPECT_EQ(reports_, 0);
    EXPECT_TRUE(take_output() == right_) << "success, but not the right pictures";
  }

  // The pages shown before the failure are complete. The page that the failure cut short may stay too, as a whole
  // picture of what it got.
  void expect_clean_failure() {
    EXPECT_GT(reports_, 0);
    const Files left = take_output();
    EXPECT_LE(left.size(), std::max<size_t>(subject_.pages_shown, 1)) << "a stray file";
    size_t cut_short = 0;
    for (const auto& [name, bytes] : left) {
      const auto right = right_.find(name);
      ASSERT_NE(right, right_.end()) << name << " is a stray file";
      if (bytes == right->second) continue;
      ++cut_short;
      EXPECT_TRUE(bytes.ends_with("</svg>\n")) << name << " is a damaged picture";
    }
    EXPECT_LE(cut_short, 1u) << "more than one page cut short";
  }

 private:
  // Unlike the test host's own callback, this one allocates nothing.
  static int count_reports(void* reports, int kind, int, int, int, int, intptr_t*) {
    *static_cast<int*>(reports) += kind == VEK_STATUS_ERROR;
    return 0;
  }

  const Subject& subject_ = *GetParam().subject;
  TestHost host_{SVG_WRITER};
  int reports_ = 0;
  Files right_;
};

TEST_P(FaultSweep, GivesTheRightPicturesOrFailsCleanly) {
  const auto work = [this] { return import(); };
  const auto check = [this](int32_t result) {
    result == VEK_OK ? expect_right_pictures(result) : expect_clean_failure();
    const Holdings between = Holdings::now();
    expect_right_pictures(import());
    EXPECT_PRED2(is_level, Holdings::now(), between) << "left for the next import to release";
  };
  sweep(GetParam().plan, work, check, GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(, FaultSweep, testing::ValuesIn(all_sweeps()));

void sweep_profile_or_input(const Work& work, const Check& check) {
  for (const Call call : {Call::kAllocate, Call::kOpen, Call::kRead}) {
    for (const bool lasting : {false, true}) sweep({call, lasting}, work, check);
  }
}

TEST(SetupSweep, GivesAllOfTheProfileOrNoSetup) {
  TestHost host;
  host.use_profile(
      "BoundingBox=Always\nDeviceFonts=Yes\nColor[000]=(1, 2, 3) \"Ink\"\nFont[001]=\"Courier\", \"Mono\"\n");
  const ScopedVariable folder("INIDIR", std::filesystem::current_path().c_str());
  ASSERT_TRUE(host.create_setup("test.ini"));
  MemoryHandle made = nullptr;
  const auto create = [&] {
    made = host.entry<CreateSetupProc>(VEK_ENTRY_CREATE_SETUP)(nullptr, "test.ini", nullptr, 0);
    return made != nullptr;
  };
  sweep_profile_or_input(create, [&](int32_t) {
    EXPECT_TRUE(!made || std::memcmp(GlobalLock(made), &host.setup(), sizeof(SetupBlock)) == 0);
    host.entry<DestroySetupProc>(VEK_ENTRY_DESTROY_SETUP)(made);
  });
}

TEST(SetupSweep, ListsAllPagesOrNone) {
  TestHost host;
  write_file("input.ps", kVariedDocument);
  char* names[3] = {};
  const auto list = [&] { return host.escape(VEK_ESCAPE_LIST_PAGES, 2, "input.ps", names); };
  sweep_profile_or_input(list, [&](int32_t count) {
    EXPECT_THAT(count, testing::AnyOf(2, -1));
    for (char*& name : std::span(names).subspan(1)) {
      EXPECT_EQ(name != nullptr, count == 2);
      std::free(std::exchange(name, nullptr));
    }
  });
}

TEST(SetupSweep, KeepsTheOldSelectionWhenTheNewOneFails) {
  TestHost host;
  const std::vector<uint32_t> old_pages = {1}, new_pages = {2, 3};
  host.select_pages(old_pages);
  const auto select = [&] { return host.escape(VEK_ESCAPE_SELECT_PAGES, new_pages.size(), new_pages.data()); };
  sweep({Call::kAllocate, false}, select, [&](int32_t result) {
    EXPECT_EQ(host.setup().options.selected_pages[0], result == VEK_OK ? 2 : 1);
    host.select_pages(old_pages);
  });
}

}  // namespace
