#include "operators/interpreter.h"

#include <gmock/gmock.h>

#include "graphics/color/device_color.h"
#include "interp/dictionary.h"
#include "interp/vm.h"
#include "tests/support/postscript.h"
#include "tests/support/published_import.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(StartUp, FailsCleanlyAndTheNextRunWorks) {
  PsContext context{};
  EXPECT_EQ(veksys(&context, 0, nullptr), 1);
  EXPECT_EQ(context.fatal_code, PSFATAL_NOARGS);
  EXPECT_EQ(run_postscript("", {.settings = [](PsContext& settings) { settings.exstack_size = -1; }}).text,
            "Fatal error: initializing memory");
  EXPECT_EQ(run_postscript("", {.capability_file = "0\n"}).text, "Fatal error: initializing graphics");
  EXPECT_EQ(psc, nullptr);
  EXPECT_EQ(ObjInitCount, 0);
  EXPECT_EQ(run_postscript("1 2 add").text, "3");
}

TEST(StartUp, EveryListedOperatorHasABody) {
  run_postscript("");
  const auto bodies = std::ranges::count_if(interpreter_links.bodies, [](auto body) { return body != nullptr; });
  EXPECT_EQ(bodies, 275);
}

TEST(Exports, ServeADeviceInTheMiddleOfARun) {
  const auto device = [](int code, void*) {
    if (code != DEV_PAGE) return std::nullopt;
    PSObject value;
    EXPECT_EQ(ps_dictsfind("x", &value), 0);
    EXPECT_EQ(value.integer(), 2);
    EXPECT_EQ(ps_dictsfind("A", &value), 1) << "a void placeholder";
    EXPECT_EQ(psdpop(&value), 0);
    DevColor color;
    EXPECT_EQ(psinatcolor(&color), 0);
    EXPECT_EQ(color, (DevColor{255, 0, 0}));
    return std::nullopt;
  };
  expect_results({{"1 0 0 setrgbcolor /x 1 def << /x 2 >> begin x erasepage x", "2 1"}}, {.device = device});
}

TEST(Exports, NeedNoContextWhereTheyUseNone) {
  vekbegin();
  EXPECT_EQ(run_postscript("1").text, "1");
  EXPECT_EQ(ObjInitCount, 1);
  vekend();
  EXPECT_EQ(ObjInitCount, 0);
  char text[] = "abcd";
  long_copy(text + 1, text, 2);
  long_copy(text, "x", -1);
  EXPECT_STREQ(text, "aabd");
  EXPECT_EQ(psfast_init() | psfast_add() | psfast_write() | psfast_load(), 0);
  EXPECT_EQ(pr_cap(1) | pr_join(1, 10, 1) | pr_color(DEVMODEL_RGB, 1, nullptr), 0);
}

TEST(PageIndex, RunsOnlyTheChosenPage) {
  const ScratchFolder folder;
  write_file("pages.ps",
             "%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n/n { /#copies exch def showpage } def\n%%EndProlog\n"
             "%%Page: 1 1\n1 n\n%%Page: 2 2\n2 n\n%%Page: 3 3\n3 n\n%%Trailer\n%%EOF\n");
  const PublishedImport import("pages.ps");
  use_resources_of(VEK_RESOURCES);
  static std::vector<int> shown;
  PsContext context{};
  context.device_proc = [](int code, void* record) {
    const auto* page = static_cast<PageRequest*>(record);
    if (code == DEV_PAGE && page->show) shown.push_back(page->copies);
    return 0;
  };
  EXPECT_EQ(vekpages(&context, "missing.ps"), 0);
  ASSERT_EQ(vekpages(&context, "pages.ps"), 3);
  const char* const arguments[] = {"startup.ps", "pages.ps"};
  for (const int page : {2, 7, 0}) {
    vekpgbegin(&context, page);
    EXPECT_EQ(veksys(&context, 2, arguments), 0);
    vekpgend(&context);
  }
  vekfinpages(&context);
  EXPECT_THAT(shown, testing::ElementsAre(3, 3, 1));
}

}  // namespace
