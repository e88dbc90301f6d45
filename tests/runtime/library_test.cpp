/*
 * Searches for libraries, loads them and looks up their entries, using files made in a scratch
 * folder. The search tests set the environment through ScopedVariable and call FindFilter, which
 * writes the path it settles on back into the caller's buffer. The loading tests reach functions
 * and data through the table that a library hands over itself.
 */
#include "runtime/library.h"

#include <fcntl.h>
#include <gmock/gmock.h>

#include <cstring>

#include "runtime/descriptor.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string found(const char* name, int16_t size = VEK_PATH_SIZE) {
  char path[VEK_PATH_SIZE];
  return FindFilter(std::strcpy(path, name), size) ? path : std::string("no ") + path;
}

}  // namespace

TEST(Libraries, AreFoundAsNamedAndThenAlongTheList) {
  const ScratchFolder folder;
  for (const char* path : {"here", "second/here", "second/a", "programs/a", "programs/b"}) write_file(path, "");
  // The empty entry between the colons, joined with a slash, would name the root folder and so
  // find /tmp.
  const ScopedVariable libraries("LD_LIBRARY_PATH", "first::second"), programs("PATH", "programs");
  EXPECT_EQ(found("here"), "./here");
  // With its NUL "./here" takes 7 bytes, so within 6 the name stays as given. Below, "programs/b"
  // needs 11 bytes and 10 are too few.
  EXPECT_EQ(found("here", 6), "here");
  EXPECT_EQ(found(SAMPLE_LIBRARY), SAMPLE_LIBRARY);
  EXPECT_EQ(found("a"), "second/a");
  EXPECT_EQ(found("b"), "programs/b");
  EXPECT_EQ(found("b", 10), "no b");
  EXPECT_EQ(found("tmp"), "no tmp") << "an empty entry is not the root folder";
  EXPECT_TRUE(OwnedDescriptor(uloPathOpen("b", O_RDONLY)));
  EXPECT_EQ(uloPathOpen("c", O_RDONLY), -1);
}

TEST(Libraries, HaveADefaultList) {
  const ScopedVariable libraries("LD_LIBRARY_PATH", nullptr), programs("PATH", nullptr);
  char* list = TokenizePath();
  EXPECT_STREQ(list, "/usr/lib:/bin:.");
  FreePathMem(list);
}

TEST(Libraries, OfferTheirEntriesAndLearnTheirPath) {
  const OwnedLibrary library(UnxLoadSharedLib(SAMPLE_LIBRARY));
  ASSERT_TRUE(library);
  EXPECT_EQ(find_entry<int (*)()>(library.get(), "Answer")(), 42);
  // The sample library leaves this buffer empty; loading fills in the path.
  EXPECT_STREQ(find_entry<char*>(library.get(), VEK_ENTRY_LIBRARY_PATH), SAMPLE_LIBRARY);
  EXPECT_EQ(UnxGetProcAddr(library.get(), "answer"), nullptr);
  EXPECT_EQ(UnxGetProcAddr(library.get(), nullptr), nullptr);

  // It exports sin but has no entry table, and the lookup goes by the table alone.
  const OwnedLibrary without_table(UnxLoadSharedLib("libm.so.6"));
  ASSERT_TRUE(without_table);
  EXPECT_EQ(UnxGetProcAddr(without_table.get(), "sin"), nullptr);
}

TEST(Libraries, ThatAreMissingOrLieTooDeepAreRefusedWithAMessage) {
  for (const std::string& path : {std::string("./missing"), std::string(VEK_PATH_SIZE, '/') + SAMPLE_LIBRARY}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(UnxLoadSharedLib(path.c_str()), nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::StartsWith("(ULO) Shared Lib Error occurred while loading [" + path + "]: "));
  }
}
