#include "interp/private_files.h"

#include <algorithm>
#include <array>

namespace {

// As much of a kept file as a stream shows at a time. The window is a copy, since another stream of the same file may
// grow or empty it meanwhile.
constexpr size_t kWindowSize = 4096;

class PrivateFileStream : public FFs {
 public:
  PrivateFileStream(std::shared_ptr<PrivateFile> file, uint32_t mode)
      : FFs(mode), file_(std::move(file)), appends_(mode & FFS_APPEND) {}

  bool ffsPutc(int byte) override {
    const auto value = static_cast<uint8_t>(byte);
    return ffsWrite(&value, 1) == 1;
  }

  int ffsWrite(const uint8_t* buffer, int count) override {
    if (!ffsIsWritable() || count <= 0) return 0;
    ChargedVector<uint8_t>& bytes = file_->bytes;
    const size_t at = appends_ ? bytes.size() : static_cast<size_t>(ffsTell());
    set_window({});
    // A position beyond the end leaves zeros before what is written, as a file on disk does.
    if (bytes.size() < at + count) bytes.resize(at + count);
    std::copy_n(buffer, count, bytes.begin() + static_cast<ptrdiff_t>(at));
    next_ = at + count;
    return count;
  }

  bool ffsIsSeekable() const override { return true; }
  int64_t ffsTell() override { return static_cast<int64_t>(next_ - std::min(buffered(), next_)); }
  int64_t ffsLength() override { return static_cast<int64_t>(file_->bytes.size()); }

  bool ffsSeek(int64_t offset, FFsWhence whence) override {
    const int64_t base = whence == FFS_SEEK_CUR ? ffsTell() : whence == FFS_SEEK_END ? ffsLength() : 0;
    if (offset < -base || offset > INT32_MAX) return false;
    set_window({});
    next_ = static_cast<size_t>(base + offset);
    return true;
  }

 private:
  bool refill() override {
    const ChargedVector<uint8_t>& bytes = file_->bytes;
    if (next_ >= bytes.size()) return false;
    const size_t count = std::min(kWindowSize, bytes.size() - next_);
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(next_), count, window_.begin());
    set_window({window_.data(), count});
    next_ += count;
    return true;
  }

  std::shared_ptr<PrivateFile> file_;
  bool appends_;
  size_t next_ = 0;  // where the window ends in the file
  std::array<uint8_t, kWindowSize> window_;
};

}  // namespace

std::string PrivateFiles::key_of(std::string_view path) {
  std::string key;
  while (!path.empty()) {
    const size_t end = std::min(path.find('/'), path.size());
    const std::string_view part = path.substr(0, end);
    if (!part.empty() && part != ".") (key.empty() ? key : key += '/') += part;
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return key;
}

PrivateFiles::Entry PrivateFiles::find(std::string_view key) const {
  const auto found = files_.find(key);
  return found == files_.end() ? Entry{false, nullptr} : Entry{true, found->second};
}

void PrivateFiles::keep(std::string_view key, std::shared_ptr<PrivateFile> file) {
  const auto found = files_.find(key);
  if (found != files_.end()) {
    found->second = std::move(file);
  } else {
    files_.emplace(ChargedString(key), std::move(file));
  }
}

void PrivateFiles::mark_gone(std::string_view key) { keep(key, nullptr); }

ChargedMap<PrivateFiles::Entry> PrivateFiles::entries_in(std::string_view folder_key) const {
  const std::string prefix = folder_key.empty() ? std::string() : std::string(folder_key) + '/';
  ChargedMap<Entry> entries;
  for (auto each = files_.lower_bound(std::string_view(prefix));
       each != files_.end() && std::string_view(each->first).starts_with(prefix); ++each) {
    const std::string_view name = std::string_view(each->first).substr(prefix.size());
    if (name.find('/') == name.npos) entries.emplace(ChargedString(name), Entry{true, each->second});
  }
  return entries;
}

Ref<FFs> open_private_file(std::shared_ptr<PrivateFile> file, uint32_t mode) {
  if (mode == FFS_WRITE) file->bytes.clear();
  return FFS_New<PrivateFileStream>(std::move(file), mode);
}
