/*
 * Keeps files in memory in place of the disk, and records which paths are gone or renamed.
 * PrivateFiles maps normalized keys to a kept file, a gone mark or the disk key that a path now
 * stands for. Callers turn a path into a key with key_of, look it up with find, and open a kept
 * file through open_private_file. Streams of one file share its bytes, but each has its own
 * position and window.
 */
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
    // Taken before the window is dropped, because ffsTell subtracts what is still buffered. With
    // 10 bytes read of a full first window, that is 4096 - 4086 = 10. An appending stream goes to
    // the present end at every write, even if another stream has moved it.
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
    // A position before the start is refused, one past the end is allowed: reading there finds
    // nothing, and writing fills the gap.
    if (offset < -base || offset > INT32_MAX) return false;
    set_window({});
    next_ = static_cast<size_t>(base + offset);
    return true;
  }

 private:
  bool refill() override {
    const ChargedVector<uint8_t>& bytes = file_->bytes;
    // The size is read afresh, as another stream may have emptied the file. This test also keeps
    // the subtraction below from wrapping.
    if (next_ >= bytes.size()) return false;
    const size_t count = std::min(kWindowSize, bytes.size() - next_);
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(next_), count, window_.begin());
    set_window({window_.data(), count});
    next_ += count;
    return true;
  }

  // Shared, so the bytes last as long as a stream is open, even after the path is marked gone.
  std::shared_ptr<PrivateFile> file_;
  bool appends_;
  size_t next_ = 0;  // where the window ends in the file
  std::array<uint8_t, kWindowSize> window_;
};

}  // namespace

// Drops empty parts and `.`, so that `/a//./b/` and `a/b` have the same key, `a/b`. The root's key
// is empty.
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
  if (const auto found = kept_.find(key); found != kept_.end()) return entry_of(found->second, {});
  // The nearest folder above that was marked or renamed to decides; no mark lies deeper than `deepest_mark_`.
  size_t parts = std::ranges::count(key, '/');
  // The slash count is also the number of parts in the first folder tried: a/b/c has two, and
  // starts with a/b.
  for (size_t end = key.rfind('/'); end != key.npos && end > 0; end = key.rfind('/', end - 1), --parts) {
    if (parts > deepest_mark_) continue;
    if (const auto found = kept_.find(key.substr(0, end)); found != kept_.end()) {
      return entry_of(found->second, key.substr(end));
    }
  }
  return {Entry::Kind::kDisk, nullptr, std::string(key)};
}

PrivateFiles::Entry PrivateFiles::entry_of(const Kept& kept, std::string_view below) const {
  // If b stands for a on disk, b/x is a/x there. Beneath a kept file or a gone path there is no
  // folder.
  if (kept.kind == Entry::Kind::kDisk) return {Entry::Kind::kDisk, nullptr, std::string(kept.disk_key) += below};
  if (!below.empty()) return {Entry::Kind::kNoFolder, nullptr, {}};
  return {kept.kind, kept.file, {}};
}

void PrivateFiles::set(std::string_view key, Kept kept) {
  if (kept.kind != Entry::Kind::kFile) {
    // This only grows, even when a mark is replaced. Too large a value costs find some lookups but
    // hides no mark.
    deepest_mark_ = std::max<size_t>(deepest_mark_, std::ranges::count(key, '/') + 1);
  }
  if (const auto found = kept_.find(key); found != kept_.end()) {
    found->second = std::move(kept);
  } else {
    kept_.emplace(ChargedString(key), std::move(kept));
  }
}

void PrivateFiles::keep(std::string_view key, std::shared_ptr<PrivateFile> file) {
  set(key, {Entry::Kind::kFile, std::move(file), {}});
}

void PrivateFiles::mark_gone(std::string_view key) { set(key, {Entry::Kind::kGone, nullptr, {}}); }

void PrivateFiles::move(std::string_view from, std::string_view to) {
  // Looked up before anything changes. The disk key is the final one, so after a to b and b to c,
  // c stands directly for a. Whatever is not a kept file is recorded as lying on disk, so `from`
  // must exist.
  const Entry moving = find(from);
  Kept moved = moving.kind == Entry::Kind::kFile ? Kept{Entry::Kind::kFile, moving.file, {}}
                                                 : Kept{Entry::Kind::kDisk, nullptr, ChargedString(moving.disk_key)};
  // What was kept beneath `from` goes along; nothing can have been kept beneath `to`, which is no folder.
  const ChargedString above = ChargedString(from) += '/';
  ChargedVector<std::pair<ChargedString, Kept>> beneath;
  for (auto each = kept_.lower_bound(above); each != kept_.end() && each->first.starts_with(above);) {
    // The iterator steps on before its node is taken out. The nodes are gathered first because set
    // inserts into the map being walked.
    auto node = kept_.extract(each++);
    beneath.emplace_back(std::move(node.key()), std::move(node.mapped()));
  }
  for (auto& [key, kept] : beneath) set(ChargedString(to) += '/' + key.substr(above.size()), std::move(kept));
  set(to, std::move(moved));
  // This comes last and hides the old path, so `from` and `to` must be different keys.
  mark_gone(from);
}

// Sorted keys put everything under the prefix in one run, from which deeper paths are skipped.
// Gone marks are included, files that are only on disk are not.
ChargedMap<PrivateFiles::Entry> PrivateFiles::entries_in(std::string_view folder_key) const {
  const std::string prefix = folder_key.empty() ? std::string() : std::string(folder_key) + '/';
  ChargedMap<Entry> entries;
  for (auto each = kept_.lower_bound(std::string_view(prefix));
       each != kept_.end() && std::string_view(each->first).starts_with(prefix); ++each) {
    const std::string_view name = std::string_view(each->first).substr(prefix.size());
    if (name.find('/') == name.npos) entries.emplace(ChargedString(name), entry_of(each->second, {}));
  }
  return entries;
}

Ref<FFs> open_private_file(std::shared_ptr<PrivateFile> file, uint32_t mode) {
  // Plain writing empties the file for every stream that shares it; other modes keep the bytes.
  if (mode == FFS_WRITE) file->bytes.clear();
  return FFS_New<PrivateFileStream>(std::move(file), mode);
}
