#include "runtime/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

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

OwnedDescriptor failure(int error) {
  errno = error;
  return OwnedDescriptor(-1);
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

}  // namespace

OwnedDescriptor open_beneath(int folder, std::string_view path, int flags, mode_t mode) {
  if (path.starts_with('/')) return failure(EXDEV);
  const std::string text(path.empty() ? "." : path);
  OwnedDescriptor opened(call_openat2(folder, text.c_str(), flags, mode));
  if (opened || !lacks_openat2(errno)) return opened;
  return open_beneath_by_parts(folder, path, flags, mode);
}

OwnedDescriptor open_beneath_by_parts(int folder, std::string_view path, int flags, mode_t mode) {
  if (path.starts_with('/')) return failure(EXDEV);
  // A slash at the end would have the kernel follow a link there, so it becomes O_DIRECTORY.
  if (path.ends_with('/')) {
    if (flags & O_CREAT) return failure(EISDIR);
    flags |= O_DIRECTORY;
  }
  OwnedDescriptor held(-1);
  int here = folder;
  std::string part = ".";
  while (!path.empty()) {
    part = take_part(path);
    if (part == "..") return failure(EXDEV);
    if (path.empty()) break;
    held = open_folder_part(here, part);
    if (!held) return held;
    here = held.get();
  }
  OwnedDescriptor opened(openat(here, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
  // O_DIRECTORY answers a link with ENOTDIR.
  if (!opened && errno == ENOTDIR && is_link_in(here, part)) return failure(ELOOP);
  return opened;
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
