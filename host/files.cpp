#include "host/files.h"

#include <fcntl.h>
#include <unistd.h>
#include <vek/setup.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/cancellation.h"
#include "host/command_line.h"

namespace {

constexpr size_t kCopyBytes = 64 * 1024;
constexpr size_t kLongestDescriptorPath = 32;

std::string path_of(const OwnedDescriptor& descriptor) { return "/proc/self/fd/" + std::to_string(descriptor.get()); }

}  // namespace

ShortPath::ShortPath(const std::filesystem::path& path) : name_(path) {
  if (name_.size() < VEK_NAME_SIZE) return;
  const std::string file_name = path.filename();
  const bool keeps_file_name = kLongestDescriptorPath + file_name.size() < VEK_NAME_SIZE;
  descriptor_.emplace(open((keeps_file_name ? path.parent_path() : path).c_str(), O_PATH | O_CLOEXEC));
  if (!*descriptor_) throw system_failure(name_, errno);
  name_ = path_of(*descriptor_) + (keeps_file_name ? '/' + file_name : "");
}

Input::Input(const std::string& argument)
    : is_standard_input_(argument == "-"),
      title_(is_standard_input_ ? "standard input" : argument),
      source_(is_standard_input_ ? dup(STDIN_FILENO) : open(argument.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (is_cancelled()) throw cancellation_of(title_);
  if (!source_ || fstat(source_.get(), &identity_) != 0) throw system_failure(title_, errno);
  if (is_standard_input_ || !S_ISREG(identity_.st_mode)) keep_copy();
}

void Input::keep_copy() {
  const auto cannot_keep = [&] { return system_failure(title_ + ": cannot make a temporary copy", errno); };
  const OwnedStream file(std::tmpfile());
  if (!file) throw cannot_keep();
  std::vector<char> bytes(kCopyBytes);
  while (const ssize_t count = read(source_.get(), bytes.data(), bytes.size())) {
    if (is_cancelled()) throw cancellation_of(title_);
    if (count < 0) throw system_failure(title_, errno);
    if (std::fwrite(bytes.data(), static_cast<size_t>(count), 1, file.get()) != 1) throw cannot_keep();
  }
  if (std::fflush(file.get()) != 0 || !copy_.emplace(dup(fileno(file.get())))) throw cannot_keep();
}

// Even a short name is not passed on, as the filter would take some for its own files and streams.
std::string Input::short_path() const { return path_of(copy_ ? *copy_ : source_); }

std::string Input::default_output_name() const {
  return std::filesystem::path(is_standard_input_ ? "stdin" : title_).filename().replace_extension(".svg");
}

bool Input::looks_foreign() const {
  // A comment line, a printer job's framing, a DOS EPS header and a font's segment header.
  constexpr std::string_view kBeginnings[] = {"%!", "%%", "\004", "\033%", "\xC5\xD0", "\x80\x01"};
  char start[2];
  if (pread(descriptor(), start, sizeof start, 0) != sizeof start) return false;
  return std::ranges::none_of(kBeginnings,
                              [&](auto known) { return std::string_view(start, sizeof start).starts_with(known); });
}

bool Input::is_nearly_empty() const {
  struct stat status;
  return fstat(descriptor(), &status) != 0 || status.st_size < 2;
}

bool Input::is_same_file(const char* path) const {
  struct stat other;
  return S_ISREG(identity_.st_mode) && stat(path, &other) == 0 && other.st_dev == identity_.st_dev &&
         other.st_ino == identity_.st_ino;
}

HeldPicture::HeldPicture() {
  std::string folder = std::filesystem::temp_directory_path() / "vekimport-XXXXXX";
  if (!mkdtemp(folder.data())) throw system_failure("cannot make a temporary folder", errno);
  folder_ = std::move(folder);
  path_ = folder_ + "/picture.svg";
}

HeldPicture::~HeldPicture() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

namespace {

OwnedDescriptor open_output(const std::string& output, const std::string& document) {
  if (output == kStandardOutput) return OwnedDescriptor(dup(STDOUT_FILENO));
  // A pipe opens once it has a reader, which may never come.
  for (;;) {
    OwnedDescriptor descriptor(open(output.c_str(), O_WRONLY | O_CLOEXEC));
    if (descriptor || errno != EINTR) return descriptor;
    if (is_cancelled()) throw cancellation_of(document);
  }
}

}  // namespace

bool is_stream_output(const std::string& output) {
  struct stat status;
  if (output == kStandardOutput) return true;
  return stat(output.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

void HeldPicture::send(const std::string& output, const std::string& document) const {
  const std::string name = output == kStandardOutput ? "standard output" : output;
  const OwnedDescriptor picture(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!picture) throw system_failure(path_, errno);
  const OwnedDescriptor target = open_output(output, document);
  if (!target) throw system_failure(name + ": cannot write", errno);
  std::vector<char> bytes(kCopyBytes);
  while (const ssize_t count = read(picture.get(), bytes.data(), bytes.size())) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw system_failure(path_, errno);
    for (ssize_t written = 0; written < count;) {
      const ssize_t more = write(target.get(), bytes.data() + written, static_cast<size_t>(count - written));
      // A reader that has stopped reading holds the write up until the user gives up.
      if (is_cancelled()) throw cancellation_of(document);
      if (more < 0 && errno == EINTR) continue;
      if (more < 0) throw system_failure(name + ": cannot write", errno);
      written += more;
    }
  }
}
