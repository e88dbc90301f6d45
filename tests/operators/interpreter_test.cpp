#include "operators/interpreter.h"

#include <gmock/gmock.h>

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
