// What a document's file operations reach and mean in a whole import.

#include <filesystem>

#include "tests/filter/test_host.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using namespace std::string_literals;

// The folder of a profile is where the interpreter finds its own files, and often a folder of the user's.
TEST(DocumentFiles, BesideTheProfileAreOutOfReach) {
  TestHost host;
  write_file("home/my.ini", "[UL_VEK]\n~Mode=Test\n[Test]\nDriver=UL_VEK.1\n");
  write_file("home/sub/secret.txt", "(secret)");
  write_file("elsewhere/secret.txt", "(secret)");
  ASSERT_TRUE(host.create_setup((fs::current_path() / "home/my.ini").c_str()));
  const std::string outside = fs::current_path() / "elsewhere/secret.txt";
  const std::string beside = fs::current_path() / "home/sub/secret.txt";
  for (const std::string& name : {"sub/secret.txt"s, beside, outside}) {
    for (const auto& [use, command] : {std::pair{" (r) file 99 string readstring", "file"}, {" run", "run"}}) {
      SCOPED_TRACE(name + use);
      EXPECT_EQ(host.import(in_device_space("(" + name + ")" + use)), 1);
      EXPECT_THAT(host.errors, ElementsAre("14 invalidfileaccess "s + command));
    }
    EXPECT_EQ(host.import(in_device_space("(" + name + ") status { 0 0 9 9 rectfill } if")), VEK_OK);
    EXPECT_THAT(host.calls({"Polyline"}), testing::IsEmpty());
  }
}

}  // namespace
