#include "runtime/beneath.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <vector>

namespace {

// How often a missing file is looked for again when another process makes it between the look and the creation.
constexpr int kTriesToCreate = 4;

// What openat2 answers where the kernel lacks it, or where a sandbox forbids it or the flags that we give it.
bool lacks_openat2(int error) {
  return error == ENOSYS || error == EPERM || error == EINVAL || error == E2BIG || error == EOPNOTSUPP ||
         error == EAGAIN;
}

int call_openat2(int folder, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags) | O_CLOEXEC;
  // O_TMPFILE holds the bit of O_DIRECTORY, so only the whole of it asks for a mode; any other mode is refused.
  how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, folder, path, &how, sizeof how));
}

// The next part of a path, which loses it and the slashes after it.
std::string_view take_part(std::string_view& path) {
  const size_t end = std::min(path.find('/'), path.size());
  const std::string_view part = path.substr(0, end);
  const size_t next = path.find_first_not_of('/', end);
  path.remove_prefix(next == path.npos ? path.size() : next);
  return part;
}

int count_parent_parts(std::string_view path) {
  int count = 0;
  while (!path.empty()) count += take_part(path) == "..";
  return count;
}

std::string_view last_part_of(std::string_view path) {
  path.remove_suffix(path.size() - std::min(path.find_last_not_of('/') + 1, path.size()));
  return path.substr(path.rfind('/') + 1);
}

bool is_dots(std::string_view part) { return part == "." || part == ".."; }

OwnedDescriptor failure(int error) {
  errno = error;
  return OwnedDescriptor(-1);
}

// The error of a path that no walk takes, whatever the folder holds; 0 for any other. A NUL would end the path early
// for the kernel and only one part of it for the walk by parts.
int refusal_of(std::string_view path) {
  if (path.starts_with('/')) return EXDEV;
  return path.find('\0') == path.npos ? 0 : EINVAL;
}

bool is_link(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 && S_ISLNK(status.st_mode);
}

// Opens one part with O_PATH, which opens a link itself rather than what it points to, so that the descriptor can
// tell what the part was.
OwnedDescriptor open_folder_part(int folder, const std::string& part) {
  OwnedDescriptor next(openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat status;
  if (!next) return next;
  if (fstat(next.get(), &status) != 0) return failure(errno);
  if (S_ISLNK(status.st_mode)) return failure(ELOOP);
  return S_ISDIR(status.st_mode) ? std::move(next) : failure(ENOTDIR);
}

// The folders that a walk by parts has passed through, for as long as a ".." further on may lead back to them. A ".."
// returns to the folder that the walk came from, which lies beneath the first one whatever is renamed meanwhile.
class FolderTrail {
 public:
  FolderTrail(int start, int parents_ahead) : start_(start), parents_ahead_(parents_ahead) {}

  int here() const { return folders_.empty() ? start_ : folders_.back().get(); }

  // Goes into a folder, or answers false with errno set.
  bool enter(const std::string& part) {
    if (part == ".") return true;
    if (part == "..") return leave();
    OwnedDescriptor next = open_folder_part(here(), part);
    if (!next) return false;
    // Without a ".." ahead, no folder behind is needed again.
    if (parents_ahead_ == 0) folders_.clear();
    folders_.push_back(std::move(next));
    ++depth_;
    return true;
  }

  // Goes back to the folder before, or answers false with EXDEV where that would leave the first one.
  bool leave() {
    --parents_ahead_;
    if (depth_ == 0) {
      errno = EXDEV;
      return false;
    }
    --depth_;
    folders_.pop_back();
    return true;
  }

 private:
  int start_;
  int parents_ahead_;
  int depth_ = 0;
  std::vector<OwnedDescriptor> folders_;
};

// Opens the file that an O_PATH descriptor holds for I/O, where it is a plain file. The descriptor's entry in /proc
// opens that very file, whatever its name leads to by now.
OwnedDescriptor reopen_plain(const OwnedDescriptor& found, int flags) {
  struct stat status;
  if (fstat(found.get(), &status) != 0) return failure(errno);
  if (!S_ISREG(status.st_mode)) return failure(S_ISDIR(status.st_mode) ? EISDIR : ENXIO);
  constexpr std::string_view kEntries = "/proc/self/fd/";
  char entry[kEntries.size() + 16] = {};
  std::ranges::copy(kEntries, entry);
  std::to_chars(entry + kEntries.size(), std::end(entry) - 1, found.get());
  return OwnedDescriptor(open(entry, (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW | O_DIRECTORY)) | O_CLOEXEC));
}

}  // namespace

OwnedDescriptor open_beneath(int folder, std::string_view path, int flags, mode_t mode) {
  if (const int error = refusal_of(path)) return failure(error);
  const std::string text(path.empty() ? "." : path);
  OwnedDescriptor opened(call_openat2(folder, text.c_str(), flags, mode));
  if (opened || !lacks_openat2(errno)) return opened;
  return open_beneath_by_parts(folder, path, flags, mode);
}

OwnedDescriptor open_beneath_by_parts(int folder, std::string_view path, int flags, mode_t mode) {
  if (const int error = refusal_of(path)) return failure(error);
  // The kernel takes no longer path, even where its parts would resolve.
  if (path.size() >= PATH_MAX) return failure(ENAMETOOLONG);
  // A link as the last part would be followed, and so refused, unless O_NOFOLLOW asks for the link itself; a slash
  // at the end follows it whatever the flags say, and so it becomes O_DIRECTORY. After a dot or two it adds nothing.
  const bool slash_at_end = path.ends_with('/') && !is_dots(last_part_of(path));
  const bool follows_last = !(flags & O_NOFOLLOW) || slash_at_end;
  if (slash_at_end) {
    if (flags & O_CREAT) return failure(EISDIR);
    flags |= O_DIRECTORY;
  }
  FolderTrail trail(folder, count_parent_parts(path));
  std::string part = ".";
  while (!path.empty()) {
    part = take_part(path);
    if (path.empty()) break;
    if (!trail.enter(part)) return failure(errno);
  }
  if (part == "..") {
    if (!trail.leave()) return failure(EXDEV);
    part = ".";
  }
  OwnedDescriptor opened(openat(trail.here(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
  // O_DIRECTORY answers a link with ENOTDIR, and O_PATH opens it.
  const int error = errno;
  const bool at_link =
      opened ? (flags & O_PATH) && is_link(opened.get()) : error == ENOTDIR && is_link_in(trail.here(), part);
  if (follows_last && at_link) return failure(ELOOP);
  errno = error;
  return opened;
}

OwnedDescriptor open_plain_beneath(int folder, std::string_view path, int flags, mode_t mode) {
  const bool creates = flags & O_CREAT;
  for (int tries = 0; tries < kTriesToCreate; ++tries) {
    const OwnedDescriptor found = open_beneath(folder, path, O_PATH);
    if (found) return creates && (flags & O_EXCL) ? failure(EEXIST) : reopen_plain(found, flags);
    if (!creates || errno != ENOENT) return failure(errno);
    OwnedDescriptor made = open_beneath(folder, path, flags | O_EXCL, mode);
    if (made || errno != EEXIST || (flags & O_EXCL)) return made;
  }
  return failure(EEXIST);
}

PlaceBeneath place_beneath(int folder, std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == path.npos) return {open_beneath(folder, "", O_PATH | O_DIRECTORY), path};
  return {open_beneath(folder, path.substr(0, slash + 1), O_PATH | O_DIRECTORY), path.substr(slash + 1)};
}

bool is_link_in(int folder, std::string_view leaf) {
  struct stat status;
  return fstatat(folder, std::string(leaf).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}
