/*
 * Buffered bytes go to a temporary file through flush(), or write_long() for text that the buffer
 * has no room for, and both end in write_all(). commit() then renames that file to the target, or
 * copies its bytes into a target that is not a regular file. Failures pass through check(), and
 * once error_ is set write_all() writes nothing more.
 */
#include "writer/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

constexpr int kMostTemporaryNames = 1000;
constexpr int kSharedMode = 0666;
constexpr int kPrivateMode = 0600;

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  struct stat existing;
  // lstat does not follow a link, so a link counts as not regular; a name that does not exist yet
  // takes the rename.
  writes_through_ = lstat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
  if (writes_through_) {
    create_temporary(P_tmpdir "/", kPrivateMode);
  } else {
    // The target's own folder keeps the rename within one file system. "out/a.svg" gives "out/",
    // and a bare "a.svg" gives "", as npos + 1 is 0.
    create_temporary(path_.substr(0, path_.rfind('/') + 1), kSharedMode);
  }
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!temporary_path_.empty()) unlink(temporary_path_.c_str());
}

void OutputFile::create_temporary(const std::string& folder, int mode) {
  for (int attempt = 0; attempt < kMostTemporaryNames; ++attempt) {
    std::string name = folder + ".vek-" + std::to_string(getpid()) + '-' + std::to_string(attempt);
    // O_EXCL refuses a name that is taken, and the next number is tried. Reading is needed by
    // copy_to_target().
    descriptor_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor_ >= 0) {
      temporary_path_ = std::move(name);
      return;
    }
    if (errno != EEXIST) break;
  }
  check(false);
}

void OutputFile::commit() {
  flush();
  if (error_) return;
  if (writes_through_) return copy_to_target();
  // The descriptor is given up first, so the destructor cannot close it twice; the temporary path
  // is cleared only after the rename, so a failure still removes the file.
  if (check(close(std::exchange(descriptor_, -1)) == 0) && check(rename(temporary_path_.c_str(), path_.c_str()) == 0)) {
    temporary_path_.clear();
  }
}

void OutputFile::copy_to_target() {
  const int target = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kSharedMode);
  if (!check(target >= 0)) return;
  for (uint64_t copied = 0; copied < flushed_ && !error_;) {
    // The buffer is free for this, as commit() has just flushed it.
    const ssize_t count = pread(descriptor_, buffer_.data(), kBufferSize, static_cast<off_t>(copied));
    if (!check(count > 0)) break;
    write_all(target, {buffer_.data(), static_cast<size_t>(count)});
    copied += count;
  }
  check(close(target) == 0);
}

void OutputFile::overwrite(uint64_t position, std::string_view bytes) {
  flush();
  if (error_ || !check(lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) >= 0)) return;
  write_all(descriptor_, bytes);
  // Later flushes must append again; flushed_ stays, as no bytes were added.
  check(lseek(descriptor_, 0, SEEK_END) >= 0);
}

std::array<char, OutputFile::kColorLength> OutputFile::color_text(Rgb color) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::array<char, kColorLength> text;
  char* end = text.data();
  *end++ = '#';
  for (const uint8_t component : {color.red, color.green, color.blue}) {
    *end++ = kDigits[component >> 4];
    *end++ = kDigits[component & 15];
  }
  return text;
}

OutputFile& OutputFile::operator<<(const Transform& transform) {
  const auto [a, b, c, d, e, f] = transform;
  return *this << "matrix(" << a << ' ' << b << ' ' << c << ' ' << d << ' ' << e << ' ' << f << ')';
}

OutputFile& OutputFile::write_long(std::string_view text) {
  flush();
  write_all(descriptor_, text);
  flushed_ += text.size();
  return *this;
}

void OutputFile::flush() {
  write_all(descriptor_, {buffer_.data(), used_});
  // Counted and emptied even after a failure, so the buffer always has room again.
  flushed_ += std::exchange(used_, 0);
}

void OutputFile::write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty() && !error_) {
    const ssize_t count = write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (check(count > 0)) bytes.remove_prefix(static_cast<size_t>(count));
  }
}

// Records errno as the reason for a failure.
bool OutputFile::check(bool succeeded) {
  // Only the first failure is kept, and never as 0, which would mean none.
  if (!succeeded && !error_) error_ = errno ? errno : EIO;
  return succeeded;
}
