#include "runtime/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Open = OwnedDescriptor (*)(int, std::string_view, int, mode_t);

// The two walks: the kernel's, and the one by parts that stands in where the kernel lacks it.
class Beneath : public testing::TestWithParam<Open> {
 protected:
  Beneath() {
    write_file("folder/file", "inside");
    write_file("folder/sub/file", "deeper");
    write_file("outside/file", "outside");
    fs::create_symlink("file", "folder/link");
    fs::create_symlink("../outside", "folder/out");
    fs::create_symlink("../planted", "folder/dangling");
    fs::create_directory_symlink("sub", "folder/sublink");
    folder = OwnedDescriptor(open("folder", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }

  // What the path opens to, or the error's name.
  std::string opened(std::string_view path, int flags = O_RDONLY) {
    const OwnedDescriptor descriptor = GetParam()(folder.get(), path, flags, 0666);
    if (!descriptor) return errno == ELOOP ? "link" : errno == EXDEV ? "outside" : std::strerror(errno);
    char bytes[16] = {};
    const ssize_t count = read(descriptor.get(), bytes, sizeof bytes - 1);
    return count < 0 ? "folder" : bytes;
  }

  const ScratchFolder scratch;
  OwnedDescriptor folder{-1};
};

TEST_P(Beneath, OpensWhatLiesBelowAndNoLink) {
  const struct {
    const char* path;
    int flags;
    std::string result;
  } cases[] = {
      {"file", O_RDONLY, "inside"},
      {"sub//file", O_RDONLY, "deeper"},
      {"./sub/./file", O_RDONLY, "deeper"},
      {"", O_RDONLY | O_DIRECTORY, "folder"},
      {"sub/", O_RDONLY, "folder"},
      {"link", O_RDONLY, "link"},
      {"sublink/file", O_RDONLY, "link"},
      {"sublink/", O_RDONLY, "link"},
      {"sublink", O_RDONLY | O_DIRECTORY, "link"},
      {"out/file", O_RDONLY, "link"},
      {"dangling", O_RDWR | O_CREAT, "link"},
      {"../outside/file", O_RDONLY, "outside"},
      {"sub/../../outside/file", O_RDONLY, "outside"},
      {"/etc/hostname", O_RDONLY, "outside"},
      {"missing", O_RDONLY, std::strerror(ENOENT)},
      {"file/", O_RDONLY, std::strerror(ENOTDIR)},
      {"file/more", O_RDONLY, std::strerror(ENOTDIR)},
  };
  for (const auto& [path, flags, result] : cases) EXPECT_EQ(opened(path, flags), result) << path;
  EXPECT_FALSE(fs::exists("planted"));
}

TEST_P(Beneath, FindsTheFolderOfALastPart) {
  for (const char* path : {"sub/file", "sub/", "file"}) {
    const PlaceBeneath place = place_beneath(folder.get(), path);
    ASSERT_TRUE(place.folder) << path;
    EXPECT_EQ(std::string(place.leaf), fs::path(path).filename().string());
  }
  for (const char* path : {"sublink/file", "out/file"}) {
    EXPECT_FALSE(place_beneath(folder.get(), path).folder) << path;
    EXPECT_EQ(errno, ELOOP);
  }
  EXPECT_TRUE(is_link_in(folder.get(), "dangling"));
  EXPECT_FALSE(is_link_in(folder.get(), "sub"));
}

// Another process keeps exchanging a folder for a link to the outside while the walk goes through it: each walk ends
// inside or fails, and never opens the outside file.
TEST_P(Beneath, HoldsWhileAFolderIsSwappedForALink) {
  write_file("folder/swing/file", "inside");
  fs::create_directory_symlink(fs::absolute("outside"), "folder/parked");
  std::atomic<bool> done = false;
  std::thread swapper([&] {
    while (!done) renameat2(AT_FDCWD, "folder/swing", AT_FDCWD, "folder/parked", RENAME_EXCHANGE);
  });
  int inside = 0, refused = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end && !HasFailure()) {
    const std::string result = opened("swing/file", O_RDWR | O_CREAT);
    EXPECT_NE(result, "outside");
    inside += result == "inside";
    refused += result == "link";
  }
  done = true;
  swapper.join();
  EXPECT_GT(inside, 0);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(read_file("outside/file"), "outside");
}

INSTANTIATE_TEST_SUITE_P(Walks, Beneath, testing::Values(&open_beneath, &open_beneath_by_parts),
                         [](const auto& walk) { return walk.index == 0 ? "Kernel" : "ByParts"; });

}  // namespace
