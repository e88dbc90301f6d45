#include "runtime/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Open = OwnedDescriptor (*)(int, std::string_view, int, mode_t);

// A folder with every kind of file, links at each depth and a long name, beside a folder outside it.
void lay_out(const fs::path& root) {
  write_file(root / "folder/file", "inside");
  write_file(root / "folder/sub/file", "deeper");
  write_file(root / "folder/sub/deep/file", "deepest");
  write_file(root / "folder" / std::string(255, 'n'), "long");
  write_file(root / "outside/file", "outside");
  fs::create_symlink("file", root / "folder/link");
  fs::create_symlink("../file", root / "folder/sub/link");
  fs::create_symlink("../../file", root / "folder/sub/deep/link");
  fs::create_directory_symlink("sub", root / "folder/sublink");
  fs::create_directory_symlink("../outside", root / "folder/out");
  fs::create_symlink("../planted", root / "folder/dangling");
  fs::create_symlink("../../planted", root / "folder/sub/dangling");
  mkfifo((root / "folder/fifo").c_str(), 0600);
  // Like /dev/null, so that opening it does nothing; where nodes cannot be made, both walks find nothing there.
  mknod((root / "folder/device").c_str(), S_IFCHR | 0600, makedev(1, 3));
  const OwnedDescriptor socket_end(socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (root / "folder/socket").c_str(), sizeof address.sun_path - 1);
  bind(socket_end.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// The two walks: the kernel's, and the one by parts that stands in where the kernel lacks it.
class Beneath : public testing::TestWithParam<Open> {
 protected:
  Beneath() {
    lay_out(".");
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

std::string kind_of(mode_t mode) {
  return S_ISREG(mode) ? "file" : S_ISDIR(mode) ? "folder" : S_ISLNK(mode) ? "link" : "other";
}

// Everything that a folder holds, and of what kind.
std::string listing(const fs::path& root) {
  std::set<std::string> held;
  struct stat status;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (lstat(entry.path().c_str(), &status) == 0) {
      held.insert(entry.path().lexically_relative(root).string() + ' ' + kind_of(status.st_mode));
    }
  }
  std::string text;
  for (const std::string& entry : held) text += " | " + entry;
  return text;
}

// What a walk gave, told so that two walks in two copies of the folder can be compared: the error, or what it opened,
// where and how.
std::string outcome(const fs::path& root, const OwnedDescriptor& opened) {
  struct stat status, seen;
  if (!opened || fstat(opened.get(), &status) != 0) return std::strerror(errno);
  const int flags = fcntl(opened.get(), F_GETFL);
  std::string text = kind_of(status.st_mode) + ((flags & O_PATH)                ? " path "
                                                : (flags & O_ACCMODE) == O_RDWR ? " rw "
                                                                                : " r ");
  if (lstat(root.c_str(), &seen) == 0 && seen.st_ino == status.st_ino) text += "<root>";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (lstat(entry.path().c_str(), &seen) == 0 && seen.st_ino == status.st_ino) {
      text += entry.path().lexically_relative(root).string();
    }
  }
  return text;
}

bool kernel_walks() {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  const OwnedDescriptor opened(static_cast<int>(syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how)));
  return static_cast<bool>(opened);
}

// Every name that a caller may hand either walk, with every set of flags that one gives and the one that opens a link
// itself, opens the same file in the same way, or fails with the same error, and leaves the same files behind.
TEST(BothWalks, GiveTheSameOutcome) {
  if (!kernel_walks()) GTEST_SKIP() << "the kernel has no openat2 here, so there is only one walk";
  const ScratchFolder scratch;
  std::vector<std::string> paths;
  for (std::istringstream words(
           // Dots, slashes and ways out.
           ". ./ .. ../outside/file /etc/hostname file ./file sub//file sub/./file sub/deep/file sub sub/ sub// sub/. "
           "sub/.. sub/../file sub/deep/../../file sub/deep/../.. sub/../.. sub/../../outside/file "
           // What is no folder or is missing, links at each depth and as the last part, and the other kinds of file.
           "file/ file/. file/.. file/x missing missing/ missing/x missing/.. sub/missing "
           "link link/ link/x sub/link sub/deep/link sublink sublink/ sublink/file sublink/.. out/file dangling "
           "sub/dangling fifo fifo/ fifo/x socket device");
       words;) {
    std::string path;
    if (words >> path) paths.push_back(path);
  }
  const std::string long_part(255, 'n');
  paths.insert(paths.end(),
               {"", long_part, long_part + "n", "sub/" + long_part + "n/x", "sub" + std::string(4088, '/') + "file",
                "sub" + std::string(4089, '/') + "file", std::string("file\0x", 6)});
  const int flag_sets[] = {
      O_PATH,                                             // what a plain file's open walks with
      O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY,  // and creates with
      O_RDONLY | O_NONBLOCK | O_NOCTTY,                   // opening for I/O in the walk itself
      O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY,           //   and creating there
      O_RDONLY | O_DIRECTORY | O_NONBLOCK,                // listing
      O_PATH | O_DIRECTORY,                               // the folder of a last part
      O_PATH | O_NOFOLLOW,                                // the link itself, which only this asks for
  };
  const fs::path roots[] = {"kernel", "parts"};
  for (const fs::path& root : roots) lay_out(root);
  const std::string laid_out = listing(roots[0]);
  for (const int flags : flag_sets) {
    for (const std::string& path : paths) {
      std::string results[2];
      for (const int walk : {0, 1}) {
        const fs::path& root = roots[walk];
        const OwnedDescriptor folder(open((root / "folder").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const OwnedDescriptor opened =
            (walk == 0 ? open_beneath : open_beneath_by_parts)(folder.get(), path, flags, 0600);
        results[walk] = outcome(root, opened) + listing(root);
        if (listing(root) != laid_out) {
          fs::remove_all(root);
          lay_out(root);
        }
      }
      EXPECT_EQ(results[0], results[1]) << "path " << path.substr(0, 40) << " (" << path.size() << " bytes), flags "
                                        << std::hex << flags;
    }
  }
}

// The names of the files that inotify saw opened in a folder.
std::set<std::string> opened_names(int watch) {
  std::set<std::string> names;
  alignas(inotify_event) char events[4096];
  for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;) {
    for (const char* at = events; at < events + size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->mask & IN_OPEN) names.insert(event->len ? event->name : "<folder>");
      at += sizeof(inotify_event) + event->len;
    }
  }
  return names;
}

// Only a plain file is opened for reading or writing; a folder, pipe, socket or device is refused before anything
// opens it, and a link as before.
TEST(PlainFiles, AreTheOnlyFilesOpened) {
  const ScratchFolder scratch;
  lay_out(".");
  const OwnedDescriptor folder(open("folder", O_PATH | O_DIRECTORY | O_CLOEXEC));
  const OwnedDescriptor watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_GE(inotify_add_watch(watch.get(), "folder", IN_OPEN), 0);
  const int reading = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  const int writing = O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY;
  const struct {
    const char* path;
    int flags;
    std::string result;
  } cases[] = {
      {"file", reading, "inside"},
      {"sub/file", writing, "deeper"},
      {"made", writing, ""},
      {"missing", reading, std::strerror(ENOENT)},
      {"fifo", reading, "not plain"},
      {"fifo", writing, "not plain"},
      {"socket", writing, "not plain"},
      {"device", writing, "not plain"},
      {"", reading, "folder"},
      {"sub/", writing, "folder"},
      {"sub", writing, "folder"},
      {"link", writing, "link"},
      {"dangling", writing, "link"},
      {"missing/file", writing, std::strerror(ENOENT)},
  };
  const bool has_device = fs::is_character_file("folder/device");
  for (const auto& [path, flags, result] : cases) {
    if (path == "device"s && !has_device) continue;
    const OwnedDescriptor opened = open_plain_beneath(folder.get(), path, flags, 0600);
    const int error = errno;
    char bytes[16] = {};
    const std::string got = opened            ? read(opened.get(), bytes, 15) >= 0 ? bytes : "unread"
                            : error == ENXIO  ? "not plain"
                            : error == EISDIR ? "folder"
                            : error == ELOOP  ? "link"
                                              : std::strerror(error);
    EXPECT_EQ(got, result) << path;
    if (opened) {
      EXPECT_EQ(fcntl(opened.get(), F_GETFL) & O_ACCMODE, flags & O_ACCMODE) << path;
    }
  }
  EXPECT_EQ(opened_names(watch.get()), (std::set<std::string>{"file", "made"}));
  EXPECT_FALSE(fs::exists("planted"));
  const OwnedDescriptor made = open_plain_beneath(folder.get(), "made", writing | O_EXCL, 0600);
  EXPECT_FALSE(made);
  EXPECT_EQ(errno, EEXIST);
}

// Another process keeps exchanging a plain file for a pipe while the file is opened: what opens is always the plain
// file, and the pipe is never opened.
TEST(PlainFiles, AreTheOnlyFilesOpenedWhileAPipeTakesTheirName) {
  const ScratchFolder scratch;
  write_file("folder/swing", "plain");
  ASSERT_EQ(mkfifo("folder/pipe", 0600), 0);
  const OwnedDescriptor folder(open("folder", O_PATH | O_DIRECTORY | O_CLOEXEC));
  const OwnedDescriptor watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_GE(inotify_add_watch(watch.get(), "folder/pipe", IN_OPEN), 0);
  std::atomic<bool> done = false;
  std::thread swapper([&] {
    while (!done) renameat2(AT_FDCWD, "folder/swing", AT_FDCWD, "folder/pipe", RENAME_EXCHANGE);
  });
  int opened = 0, refused = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  while (std::chrono::steady_clock::now() < end && !HasFailure()) {
    const OwnedDescriptor descriptor = open_plain_beneath(folder.get(), "swing", O_RDWR | O_CREAT | O_NONBLOCK, 0600);
    char bytes[8] = {};
    if (descriptor) {
      EXPECT_EQ(pread(descriptor.get(), bytes, sizeof bytes - 1, 0), 5);
    }
    opened += descriptor && std::string(bytes) == "plain";
    refused += !descriptor && errno == ENXIO;
  }
  done = true;
  swapper.join();
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(opened_names(watch.get()).empty());
}

}  // namespace
