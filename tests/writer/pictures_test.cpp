/*
 * Checks the files that the writer leaves behind: their size, names, contents and what remains
 * after a failure. The tests draw through the fixture's begin and fill_square, and then look at
 * the scratch folder, the pending error or the rendered picture. Two tests stand apart: one feeds
 * the writer a long random run of calls and parses the result, and the last calls the number
 * formatting directly, without a loaded writer.
 */
#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <functional>
#include <random>
#include <vector>

#include "tests/writer/loaded_writer.h"
#include "writer/output_file.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using Pictures = LoadedWriter;

// The extent is 400 by 800 units, hence 72 by 144 points. Of the red square only x 0 to 200 and y
// 100 to 300 lie inside, which is the bottom right of the eight squares, each 200 units wide. The
// rest stays unpainted.
TEST_F(Pictures, HaveTheirTrueSizeAndNoBackground) {
  begin("Page 1", {-200, 100, 200, 900});
  fill_square(kRed, 0, 300);
  EXPECT_THAT(finish(), HasSubstr(R"(width="72pt" height="144pt")"));
  EXPECT_EQ(Rendering("out.svg", 40, 80).sketch(2, 4), ".. .. .. .R");
}

// A name without %d serves the first picture as it stands, and the next one gets its page number
// before the extension, or at the end when there is none. With %d the number goes into the name
// from the first picture on, unless the output is marked plain.
TEST_F(Pictures, AreNamedByTheirPage) {
  const struct {
    const char* name;
    bool plain;
    std::set<std::string> expected;
  } cases[] = {
      {"a.b.svg", false, {"a.b.svg", "a.b-12.svg"}},
      {"./plain", false, {"plain", "plain-12"}},
      {"%d-%s-%d.svg", false, {"3-%s-3.svg", "12-%s-12.svg"}},
      {"caf%d0.svg", true, {"caf%d0.svg", "caf%d0-12.svg"}},
  };
  for (const auto& [name, plain, expected] : cases) {
    // Each case gets a folder inside the fixture's own, so that files() lists the names of that
    // case alone. Its end makes the outer folder current again.
    const ScratchFolder folder;
    const TobzOutput output{name, plain, nullptr, nullptr, nullptr};
    // The name in the output record wins, as no unused.svg is expected. One open serves both
    // pages.
    open("unused.svg", &output);
    for (const char* page : {"Page 3", "Page 12"}) {
      begin(page);
      call<cgiEndPicture>();
    }
    EXPECT_EQ(files(), expected);
  }
}

TEST_F(Pictures, AppearOnlyWhenComplete) {
  write_file("out.svg", "old");
  begin();
  // So many squares reach the disk before the picture ends, as the failed write further down
  // shows, and still the old file must keep its text.
  for (int i = 0; i < 5000; ++i) fill_square(kRed);
  EXPECT_EQ(read_file("out.svg"), "old");
  // Begins a page while the first is unfinished, then closes without ending either. Neither may
  // replace the old file, leave another file beside it or count as an error.
  begin("Page 2");
  call<cgiClose>();
  EXPECT_EQ(call<cgiCloseFinal>(), 0);
  EXPECT_EQ(pending_error(), 0);
  EXPECT_THAT(files(), ElementsAre("out.svg"));
  EXPECT_EQ(read_file("out.svg"), "old");
}

TEST_F(Pictures, GoThroughALinkWithoutReplacingIt) {
  // The target does not exist yet, so the picture has to be made through a dangling link.
  std::filesystem::create_symlink("target.svg", "out.svg");
  begin();
  for (int i = 0; i < 5000; ++i) fill_square(kBlue, 0, 100);
  EXPECT_EQ(sketch(), ".... .... .... B...");
  EXPECT_TRUE(std::filesystem::is_symlink("out.svg"));
}

TEST_F(Pictures, ReportAFileThatCannotBeMade) {
  EXPECT_EQ(open(""), TOBZ_ERROR_CREATE);
  // After the refused open there is no output to begin a picture on, so the error is one of
  // sequence. With a folder that is missing, begin leaves the error of creation instead.
  begin();
  EXPECT_EQ(pending_error(), TOBZ_ERROR_SEQUENCE);
  call<cgiClearError>();
  open("missing/out.svg");
  begin();
  EXPECT_EQ(pending_error(), TOBZ_ERROR_CREATE);
}

TEST_F(Pictures, AreGivenUpAfterAFailedWrite) {
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  // Lowers only the soft limit, to 100 bytes; the hard one stays, so that the old limit can be set
  // again.
  const rlimit tight{100, limit.rlim_max};
  // Otherwise the signal for passing the limit would end the test process instead of letting the
  // write fail.
  std::signal(SIGXFSZ, SIG_IGN);
  // The write fails at the end of a small picture, and in the middle of a large one.
  for (const int squares : {1, 5000}) {
    setrlimit(RLIMIT_FSIZE, &tight);
    begin();
    for (int i = 0; i < squares; ++i) fill_square(kRed);
    // A single square fails only when the picture ends; with 5000 the error must be there before
    // that.
    if (squares == 1) call<cgiEndPicture>();
    // Lifts the limit before the checks, whose own output could run into it.
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(pending_error(), TOBZ_ERROR_WRITE);
    call<cgiClearError>();
    call<cgiEndPicture>();
    EXPECT_THAT(files(), IsEmpty());
  }
}

TEST_F(Pictures, DeclineRawPostScript) {
  // Starts from the opposite answer, so that the 0 must come from the writer.
  int16_t answer = TOBZ_RAW_ACCEPTED;
  call<cgiEscapeInquiry>(TOBZ_ESCAPE_RAW_POSTSCRIPT, &answer);
  EXPECT_EQ(answer, 0);
}

TEST_F(Pictures, AreWellFormedAfterAnySequenceOfCalls) {
  // The fixed seed repeats the sequence in each run of one build. Another compiler may evaluate
  // the arguments of a call in another order and so draw different values.
  std::mt19937 dice(1);
  const auto pick = [&](std::vector<int> choices) { return static_cast<int16_t>(choices[dice() % choices.size()]); };
  const auto number = [&] { return pick({INT16_MIN, -1, 0, 1, 1, 2, 2, 10, 300, INT16_MAX}); };
  // Four points, as many as the largest count that the calls below pass with them.
  const auto some_points = [&] {
    std::vector<int> coordinates(8);
    std::generate(coordinates.begin(), coordinates.end(), number);
    return points(coordinates);
  };
  const auto factor = [&] { return std::array{0.0, 1.0, -2.0, 1e300, 1e-300, std::nan("")}[dice() % 6]; };
  const auto size = [&] { return std::array{pick({-1, 0, 3, 3, INT16_MAX}), pick({-1, 0, 1, 2})}; };
  const auto precision = [&] { return pick({TOBZ_CELLS_RGB, TOBZ_CELLS_ONE_BIT, 8}); };
  // Large enough for the widest rows: 32767 cells of three bytes are 98301 bytes, and two such
  // rows 196602. Larger picks in size need more cells here.
  const std::vector<uint8_t> cells(200'000, 0x5A);
  const std::vector<uint16_t> codes(256, 60000);
  // Each entry draws its values anew when it is called. None begins or ends a picture, so figures,
  // clips and bitmaps may be left open or nested in any order. The text holds markup, a control
  // character and a byte that is not UTF-8, which XML would not accept as they are.
  const std::function<void()> calls[] = {
      [&] {
        call<cgiPolyline>(pick({-1, 1, 2, 4}), some_points().data());
      },
      [&] {
        call<cgiPolyBezier>(word(pick({-1, 3, 4})), some_points().data(), word(3));
      },
      [&] { call<cgiBeginFigure>(); },
      [&] { call<cgiEndFigure>(); },
      [&] { call<cgiNewRegion>(); },
      [&] { call<cgiLineWidth>(word(number())); },
      [&] { call<cgiLineCap>(number()); },
      [&] { call<cgiBeginClipRegion>(word(number())); },
      [&] { call<cgiEndClipRegion>(); },
      [&] { call<cgiClipRegionIndicator>(word(number()), word(number())); },
      [&] { call<cgiClipRectangle>(some_points().data()); },
      [&] {
        call<cgiClipIndicator>(pick({0, 1}));
      },
      [&] { call<cgiTextFontIndex>(word(number())); },
      [&] {
        call<cgiCharHeight>(word(pick({-1, 0, 30})));
      },
      [&] { call<cgiCharExpansion>(by_address(factor())); },
      [&] { call<cgiCharSpacing>(by_address(factor())); },
      [&] { call<cgiCharOrientation>(some_points().data()); },
      [&] { call<cgiCodeTable>(1, 64, number(), word(number()), codes.data()); },
      [&] { call<cgiSelectCodeTable>(number()); },
      [&] { call<cgiText>(some_points().data(), 1, "<a\x01 &]]>\xFF"); },
      [&] {
        call<cgiBeginBitmap>(some_points().data(), std::array<int16_t, 2>{3, number()}.data(), word(precision()), 1, 1,
                             word(3), 1);
      },
      [&] { call<cgiCellArray>(some_points().data(), size().data(), word(precision()), 1, cells.data()); },
      [&] { call<cgiEndBitmap>(); },
      [&] { call<cgiPatternTable>(word(0), word(size()[0]), word(size()[1]), word(precision()), cells.data()); },
      [&] { call<cgiPatternSize>(some_points().data()); },
      [&] { call<cgiInteriorStyle>(number()); },
  };
  for (int round = 0; round < 3; ++round) {
    // The first round runs before any picture has begun and only has to survive. The later ones
    // inherit whatever attributes the earlier calls left.
    if (round > 0) begin();
    for (int i = 0; i < 5000; ++i) calls[dice() % std::size(calls)]();
    if (round == 0) continue;
    const std::string svg = finish();
    EXPECT_THAT(svg, testing::Not(testing::ContainsRegex("[ (\"]-?(nan|inf)[ )\"]")));
    // Parsed rather than rendered, as viewers give up on glyphs that are miles wide.
    EXPECT_EQ(std::system("python3 -c 'import xml.etree.ElementTree as x; x.parse(\"out.svg\")'"), 0);
  }
}

// Each length of number has a way of its own to its digits, so each is tried at its ends; the short ones, which are
// written from a table of digit pairs, are tried one and all.
TEST(PictureNumbers, AreWrittenInTheirDecimalDigits) {
  // INT_MIN is here because its positive counterpart does not fit an int.
  std::vector<int> numbers{65536, INT_MAX, INT_MIN};
  for (int number = -10000; number <= 10000; ++number) numbers.push_back(number);
  for (const int number : numbers) {
    char text[OutputFile::kLongestNumber];
    // No terminator is relied on, as the returned end alone bounds the text.
    char* const end = OutputFile::write_int(text, number);
    ASSERT_EQ(std::string(text, end), std::to_string(number));
  }
}

}  // namespace
