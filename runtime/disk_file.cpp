#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "runtime/file_record.h"

namespace {

// A C stream behind one buffer that serves both reading and writing. The buffer mirrors `filled_` bytes of the file
// from `start_` on, and the file's position is always start_ + position_.
class DiskFile final : public Medium {
 public:
  explicit DiskFile(bool writable) : writable_(writable) {}

  bool open(const char* name, const char* access) {
    stream_ = std::fopen(name, access);
    if (!stream_) return false;
    owned_ = true;
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    measure();
    return true;
  }

  // Takes a descriptor of a disk file over when it can make a stream of it.
  bool adopt(OwnedDescriptor& descriptor) {
    const int flags = fcntl(descriptor.get(), F_GETFL);
    appending_ = writable_ && flags >= 0 && (flags & O_APPEND);
    stream_ = fdopen(descriptor.get(), appending_ ? "a+" : writable_ ? "r+" : "r");
    if (!stream_) return false;
    descriptor.release();
    owned_ = true;
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    measure();
    return true;
  }

  // Uses a stream that stays open afterwards.
  void attach(FILE* stream) {
    stream_ = stream;
    // What the process has already printed must not be overwritten, even when its output goes to a file.
    if (stream != stdout) measure();
  }

  int32_t read(uint8_t* bytes, int32_t count) override {
    int32_t done = 0;
    while (done < count) {
      if (position_ == filled_) {
        const int32_t got = fill();
        if (got <= 0) return got < 0 ? -1 : done;
      }
      const int32_t piece = std::min(count - done, filled_ - position_);
      std::memcpy(bytes + done, buffer_ + position_, piece);
      position_ += piece;
      done += piece;
    }
    return done;
  }

  int32_t write(const uint8_t* bytes, int32_t count) override {
    if (!writable_) return fail();
    if (appending_) return append(bytes, count);
    for (int32_t done = 0; done < count;) {
      if (position_ == kBufferSize) {
        if (failed_) return 0;
        if (!move_buffer(start_ + position_)) return -1;
      }
      const int32_t piece = std::min(count - done, kBufferSize - position_);
      std::memcpy(buffer_ + position_, bytes + done, piece);
      position_ += piece;
      filled_ = std::max(filled_, position_);
      dirty_ = true;
      done += piece;
    }
    return count;
  }

  int64_t seek(int64_t offset, int whence) override {
    if (whence == SEEK_END) return seek_stream(offset, SEEK_END);
    if (whence == SEEK_CUR && __builtin_add_overflow(offset, start_ + position_, &offset)) return fail();
    if (offset >= start_ && offset - start_ <= filled_) {
      position_ = static_cast<int32_t>(offset - start_);
      return offset;
    }
    return offset < 0 || (offset > size_ && !writable_) ? fail() : seek_stream(offset, SEEK_SET);
  }

  int32_t fill() override {
    if (!move_buffer(start_ + filled_) || !reach_start()) return fail();
    std::clearerr(stream_);
    filled_ = static_cast<int32_t>(std::fread(buffer_, 1, kBufferSize, stream_));
    if (!std::ferror(stream_)) return filled_;
    filled_ = 0;
    return fail();
  }

  int32_t flush() override {
    const int32_t pending = dirty_ ? filled_ : 0;
    return pending == 0 || move_buffer(start_ + position_) ? pending : -1;
  }

  bool commit() override { return write_back(); }

  int close() override {
    const bool flushed = write_back();
    const bool closed = !owned_ || std::fclose(stream_) == 0;
    return flushed && closed ? 0 : -1;
  }

 private:
  static constexpr int32_t kBufferSize = 12288;

  int fail() {
    failed_ = true;
    return -1;
  }

  bool seekable() const { return size_ >= 0; }

  // The system puts each write of a file opened with O_APPEND at its end as it then is, so the bytes cannot wait in
  // the buffer, which mirrors a known place. The file's position is then just after them.
  int32_t append(const uint8_t* bytes, int32_t count) {
    if (failed_ || !move_buffer(start_ + position_)) return -1;
    const auto size = static_cast<size_t>(count);
    if (std::fwrite(bytes, 1, size, stream_) != size || std::fflush(stream_) != 0) return fail();
    const int64_t end = ftello(stream_);
    if (end < 0) return fail();
    start_ = end;
    return count;
  }

  void measure() {
    const int64_t here = ftello(stream_);
    size_ = here < 0 ? -1 : unxSeek(stream_, 0, SEEK_END);
    if (seekable()) unxSeek(stream_, here, SEEK_SET);
  }

  // A pipe is always where the last transfer left it.
  bool reach_start() { return !seekable() || fseeko(stream_, start_, SEEK_SET) == 0; }

  bool write_back() {
    if (!dirty_) return true;
    const auto count = static_cast<size_t>(filled_);
    if (reach_start() && std::fwrite(buffer_, 1, count, stream_) == count && std::fflush(stream_) == 0) {
      dirty_ = false;
    } else {
      failed_ = true;
    }
    return !dirty_;
  }

  // Leaves an empty buffer at `offset`.
  bool move_buffer(int64_t offset) {
    if (!write_back()) return false;
    start_ = offset;
    position_ = filled_ = 0;
    return true;
  }

  int64_t seek_stream(int64_t offset, int whence) {
    if (!seekable() || !write_back()) return fail();
    const int64_t reached = unxSeek(stream_, offset, whence);
    return reached >= 0 && move_buffer(reached) ? reached : fail();
  }

  FILE* stream_ = nullptr;
  bool writable_;
  bool owned_ = false;
  bool appending_ = false;
  bool dirty_ = false;
  bool failed_ = false;  // stays set
  int64_t size_ = -1;    // when opened; -1 for a stream that cannot seek
  int64_t start_ = 0;
  int32_t position_ = 0;
  int32_t filled_ = 0;
  uint8_t buffer_[kBufferSize];
};

// The "e" keeps our descriptors out of the programs that a host starts.
const char* stream_access(int32_t mode) {
  if (mode & ULO_CREATE) return "w+e";
  if (mode & ULO_READWRITE) return "r+e";
  return mode & ULO_WRITE ? "w+e" : "re";
}

}  // namespace

std::unique_ptr<Medium> open_disk_medium(const char* name, int32_t mode) {
  auto file = std::make_unique<DiskFile>(is_writable(mode));
  if (name == std::string_view("stdin")) {
    file->attach(stdin);
  } else if (name == std::string_view("stdout")) {
    file->attach(stdout);
  } else if (!file->open(name, stream_access(mode))) {
    return nullptr;
  }
  return file;
}

std::unique_ptr<Medium> adopt_disk_medium(OwnedDescriptor& descriptor, int32_t mode) {
  auto file = std::make_unique<DiskFile>(is_writable(mode));
  return file->adopt(descriptor) ? std::move(file) : nullptr;
}

std::unique_ptr<Medium> attach_disk_medium(FILE* stream) {
  if (!stream) return nullptr;
  auto file = std::make_unique<DiskFile>(true);
  file->attach(stream);
  return file;
}

int64_t unxSeek(FILE* stream, int64_t offset, int whence) {
  return fseeko(stream, offset, whence) == 0 ? ftello(stream) : -1;
}
