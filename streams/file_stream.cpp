#include "streams/file_stream.h"

#include <fcntl.h>
#include <unistd.h>
#include <vek/setup.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/find_or_trap.h"
#include "base/poll.h"
#include "base/trap.h"
#include "runtime/file.h"
#include "runtime/resource.h"
#include "streams/current_import.h"
#include "streams/memory_stream.h"
#include "streams/progress.h"

namespace {

constexpr int32_t kBlockSize = 32768;

// A file's resource has the id index + 1.
constexpr std::string_view kBuiltinFiles[] = {
    "dvrdef.dat", "sysdict.dat", "startup.ps", "system.ps", "fi.dat", "f1.dat", "f2.dat",
    "f3.dat",     "f4.dat",      "f5.dat",     "f6.dat",    "f7.dat", "f8.dat", "f9.dat",
    "f10.dat",    "f11.dat",     "f12.dat",    "f13.dat",   "fg.dat",
};

// Trusted like those, but found only behind the search prefix.
constexpr std::string_view kFontList = "fonts.dat";

// The tagged binary communications protocol drops the control bytes that a printer's line acts on, and sends them as
// data by a quote and a letter.
constexpr uint8_t kTbcpQuote = 0x01;
constexpr uint8_t kTbcpQuoteMask = 0x40;
constexpr std::string_view kTbcpQuotable = "ACDEQST[\\";

constexpr bool is_tbcp_control(uint8_t byte) {
  return byte == 0x03 || byte == 0x04 || byte == 0x05 || byte == 0x11 || byte == 0x13 || byte == 0x14 || byte == 0x1C;
}
constexpr bool is_tbcp_special(uint8_t byte) { return byte == kTbcpQuote || is_tbcp_control(byte); }

struct {
  std::string name;
  ProgressProc proc = nullptr;
} progress_request;

[[noreturn]] void bad_data() { ERR_Trap("FFsBase", ERR_BADDATA); }

// A disk file or the import's input. The window is a part of the block that was last read, and the handle stands at the
// end of that block. An input in memory has no handle and is one block: opened as a memory file it would lose its last
// byte, which counts as an end mark there whatever it is.
class FFsBase : public FFs {
 public:
  FFsBase(OwnedFile file, uint32_t mode) : FFs(mode), file_(std::move(file)), appending_(mode & FFS_APPEND) {}
  explicit FFsBase(Bytes memory) : FFs(FFS_READ), block_(memory) {}

  void report_progress_to(ProgressProc proc) {
    progress_ = ProgressMeter(proc);
    progress_size_ = ffsLength();
  }

  void ffsSetTBCP(bool on) override {
    if (!window_is_unquoted_) next_ -= take_back_window();
    tbcp_ = on;
  }

  bool ffsPutc(int byte) override {
    const auto value = static_cast<uint8_t>(byte);
    return ffsWrite(&value, 1) == 1;
  }

  int ffsWrite(const uint8_t* buffer, int count) override {
    if (!ffsIsWritable()) return 0;
    if (!block_.empty() && !seek_handle(ffsTell())) return -1;
    const int written = uloWrite(file_.get(), buffer, count);
    if (!appending_) {
      block_offset_ += std::max(written, 0);
    } else if (const int64_t reached = uloSeek(file_.get(), 0, SEEK_CUR); reached >= 0) {
      // The bytes went to the end of the file, which others may have moved since the last write.
      start_block(reached, {});
    } else {
      return -1;
    }
    return written;
  }

  bool ffsIsSeekable() const override { return true; }
  int64_t ffsTell() override { return block_offset_ + next_ - buffered(); }

  bool ffsSeek(int64_t offset, FFsWhence whence) override {
    const int64_t base = whence == FFS_SEEK_CUR ? ffsTell() : whence == FFS_SEEK_END ? ffsLength() : 0;
    const int64_t target = base + offset;
    if (base < 0 || target < 0) return false;
    if (target < block_offset_ || target > block_end()) return file_ && seek_handle(target);
    set_window({});
    next_ = target - block_offset_;
    return true;
  }

  // Answers -1 for a host's procedure that cannot seek.
  int64_t ffsLength() override {
    if (!file_) return block_.size();
    const int64_t length = uloSeek(file_.get(), 0, SEEK_END);
    if (uloSeek(file_.get(), block_end(), SEEK_SET) < 0 && length >= 0) fail();
    return length;
  }

 private:
  int64_t block_end() const { return block_offset_ + block_.size(); }

  // Bytes may have been lost, so nothing that follows can be trusted.
  [[noreturn]] void fail() {
    failed_ = true;
    bad_data();
  }

  bool seek_handle(int64_t position) {
    if (uloSeek(file_.get(), position, SEEK_SET) < 0) return false;
    set_window({});
    start_block(position, {});
    return true;
  }

  void start_block(int64_t offset, Bytes bytes) {
    block_offset_ = offset;
    block_ = bytes;
    next_ = 0;
  }

  // Sees to it that the block has a next byte. Answers false at the end of the file.
  bool need_byte() {
    if (next_ < block_.size()) return true;
    if (!file_) return false;
    if (!storage_) storage_ = std::make_unique_for_overwrite<uint8_t[]>(kBlockSize);
    const int32_t count = failed_ ? -1 : uloRead(file_.get(), storage_.get(), kBlockSize);
    if (count < 0 || count > kBlockSize) fail();
    start_block(block_end(), {storage_.get(), static_cast<size_t>(count)});
    return count > 0;
  }

  // The same, for a next byte that TBCP does not drop.
  bool need_tbcp_byte() {
    for (; need_byte(); ++next_) {
      if (!is_tbcp_control(block_[next_])) return true;
      poll_work();
    }
    return false;
  }

  void unquote() {
    ++next_;
    if (!need_tbcp_byte()) bad_data();
    const uint8_t letter = block_[next_++];
    if (kTbcpQuotable.find(static_cast<char>(letter)) == kTbcpQuotable.npos) bad_data();
    unquoted_ = letter ^ kTbcpQuoteMask;
    set_window({&unquoted_, 1});
  }

  bool refill() override {
    const size_t most = std::min<size_t>(progress_.advance(block_offset_ + next_, progress_size_), kBlockSize);
    if (!(tbcp_ ? need_tbcp_byte() : need_byte())) return false;
    window_is_unquoted_ = tbcp_ && block_[next_] == kTbcpQuote;
    if (window_is_unquoted_) {
      unquote();
      return true;
    }
    Bytes bytes = block_.subspan(next_, std::min(most, block_.size() - next_));
    if (tbcp_) bytes = {bytes.begin(), std::ranges::find_if(bytes, is_tbcp_special)};
    next_ += bytes.size();
    set_window(bytes);
    return true;
  }

  bool ffsClose() override { return !file_ || uloClose(file_.release()) == 0 || !ffsIsWritable(); }

  OwnedFile file_;
  bool appending_;
  std::unique_ptr<uint8_t[]> storage_;
  Bytes block_;
  int64_t block_offset_ = 0;  // in the file
  size_t next_ = 0;           // where the window ends in the block
  bool failed_ = false;
  bool tbcp_ = false;
  bool window_is_unquoted_ = false;
  uint8_t unquoted_ = 0;
  ProgressMeter progress_;
  int64_t progress_size_ = 0;
};

// Loads a copy of a built-in file from the filter's library; null when it is not there.
UloResource* VEKRC_Get(int index) {
  return find_or_trap([=] { return uloLoadResource(import_szDLLName, RES_IMAGE, index + 1); });
}

// Frees that copy.
void VEKRC_Free(UloResource* resource) { uloFreeResource(resource); }

using BuiltinFile = std::unique_ptr<UloResource, decltype(&VEKRC_Free)>;

// A built-in file, read from a copy that the stream owns.
class FFsRc : public FFsBuf {
 public:
  explicit FFsRc(BuiltinFile file) : FFsBuf(file ? file->bytes() : Bytes()), file_(std::move(file)) {}

  const void* borrowed_memory() const override { return nullptr; }

  bool ffsSeek(int64_t offset, FFsWhence whence) override {
    const int64_t size = data().size();
    if (whence == FFS_SEEK_CUR) offset += position();
    if (whence == FFS_SEEK_END) offset += size;
    move_to(std::clamp<int64_t>(offset, 0, size));
    return true;
  }

 private:
  BuiltinFile file_;
};

int builtin_index(std::string_view name) {
  const auto* found = std::ranges::find(kBuiltinFiles, name);
  return found == std::end(kBuiltinFiles) ? -1 : static_cast<int>(found - kBuiltinFiles);
}

OwnedFile open_handle(const std::string& path, uint32_t mode) {
  if (mode == FFS_READ) return open_file(path.c_str(), ULO_READ);
  // Only the system can put each write at the end of the file as it is when the write happens.
  if (mode & FFS_APPEND) {
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    return descriptor < 0 ? nullptr : adopt_descriptor(descriptor, ULO_READWRITE);
  }
  const bool keep = mode == (FFS_READ | FFS_WRITE);
  // A file that is there but will not open must not be emptied by the attempt to create it.
  if (keep && access(path.c_str(), F_OK) == 0) return open_file(path.c_str(), ULO_READWRITE);
  return open_file(path.c_str(), ULO_CREATE | (mode & FFS_READ ? ULO_READWRITE : ULO_WRITE));
}

Ref<FFsBase> stream_over(OwnedFile file, uint32_t mode) {
  if (!file) return nullptr;
  Ref<FFsBase> stream = FFS_New<FFsBase>(std::move(file), mode);
  if ((mode & FFS_APPEND) && !stream->ffsSeek(0, FFS_SEEK_END)) return nullptr;
  return stream;
}

Ref<FFsBase> open_path(std::string_view path, uint32_t mode) {
  if (path.empty() || path.find('\0') != path.npos) return nullptr;
  return stream_over(find_or_trap([=] { return open_handle(std::string(path), mode); }), mode);
}

// An empty prefix would stand for the working directory, so it counts as none.
Ref<FFsBase> open_behind_prefix(std::string_view name, uint32_t mode) {
  const char* prefix = FFS_GetSearchPath();
  if (!prefix || !*prefix || name.empty() || name.starts_with('/')) return nullptr;
  return open_path(std::string(prefix) += name, mode);
}

Ref<FFsBase> open_input_by_procedure() {
  UloIOInfo info = {};
  info.open_argument = G_Interp->params ? G_Interp->params->io_instance : 0;
  info.procedure = G_Interp->options.io_proc;
  OwnedFile file(uloOpen(G_Interp->input_name, &info, ULO_READ));
  return file ? FFS_New<FFsBase>(std::move(file), FFS_READ) : nullptr;
}

bool is_input_a_file() { return !G_Interp || (!G_Interp->options.io_proc && !is_input_in_memory()); }

Ref<FFsBase> open_host_input() {
  return G_Interp->options.io_proc ? open_input_by_procedure() : FFS_New<FFsBase>(lock_input_memory());
}

Ref<FFsBase> open_name(std::string_view name, uint32_t mode) {
  if (is_builtin_name(name)) return open_behind_prefix(name, FFS_READ);
  if (!G_Interp) return nullptr;
  if (is_import_input(name)) {
    if (!is_input_a_file()) return open_host_input();
    if (mode == FFS_READ) name = import_input_name();
  }
  if (Ref<FFsBase> stream = open_path(name, mode)) return stream;
  return is_builtin_name(name) ? nullptr : open_behind_prefix(name, mode);
}

}  // namespace

Ref<FFs> FFSBASE_New(std::string_view name, uint32_t mode) {
  Ref<FFsBase> stream = open_name(name, mode);
  if (!stream) return builtin_index(name) >= 0 ? FFSRC_New(builtin_index(name)) : nullptr;
  if (progress_request.proc && name == progress_request.name) stream->report_progress_to(progress_request.proc);
  return stream;
}

Ref<FFs> open_disk_file(std::string_view path, uint32_t mode) {
  // A bare name could be taken for one of the process's own streams.
  return open_path(std::string(path.empty() || path.starts_with('/') ? "" : "./") += path, mode);
}

Ref<FFs> open_disk_descriptor(int descriptor, uint32_t mode) {
  const int32_t access = mode == FFS_READ ? ULO_READ : ULO_READWRITE;
  return stream_over(find_or_trap([=] { return adopt_descriptor(descriptor, access); }), mode);
}

Ref<FFs> open_import_input(std::string_view path) {
  return is_input_a_file() ? open_path(path, FFS_READ) : open_host_input();
}

void FFSBASE_SetProgress(std::string_view name, ProgressProc proc) {
  std::string(proc ? name : "").swap(progress_request.name);
  progress_request.proc = proc;
}

bool is_builtin_name(std::string_view name) { return builtin_index(name) >= 0 || name == kFontList; }

Ref<FFs> FFSRC_New(int index) { return FFS_New<FFsRc>(BuiltinFile(VEKRC_Get(index), VEKRC_Free)); }
