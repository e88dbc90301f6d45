#include <algorithm>

#include "runtime/file_record.h"

namespace {

// A memory handle knows only its capacity, so the data of a file in it is followed by this byte and then by zeros.
constexpr uint8_t kEndMark = 0xFF;

uint32_t size_before_end_mark(const uint8_t* data, uint32_t size) {
  while (size > 0 && data[size - 1] == 0) --size;
  return size > 0 ? size - 1 : 0;
}

class MemoryFile final : public Medium {
 public:
  MemoryFile(const UloIOInfo& info, uint32_t size, bool writable)
      : data_(*info.data), capacity_(info.size), growth_(info.growth), size_(size), writable_(writable) {}

  int32_t read(uint8_t* bytes, int32_t count) override {
    if (position_ >= size_) return 0;
    count = static_cast<int32_t>(std::min<int64_t>(count, size_ - position_));
    std::copy_n(data_ + position_, count, bytes);
    position_ += count;
    return count;
  }

  int32_t write(const uint8_t* bytes, int32_t count) override {
    if (!writable_ || !reserve(position_ + count)) return -1;
    if (position_ > size_) std::fill(data_ + size_, data_ + position_, 0);
    std::copy_n(bytes, count, data_ + position_);
    position_ += count;
    size_ = std::max(size_, position_);
    return count;
  }

  int64_t seek(int64_t offset, int whence) override {
    if (whence == SEEK_CUR && offset == 0) return position_;
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
    if (offset < -base || offset > kMaxSize - base) return -1;
    const int64_t target = base + offset;
    if (whence != SEEK_END && target >= size_) {
      if (!writable_) return -1;
      if (target > capacity_ && !resize(target + growth_ + 1)) return -1;
    }
    return position_ = target;
  }

  int32_t flush() override { return writable_ && reserve(capacity_ + 1) ? 1 : -1; }

  int close() override {
    if (!writable_) return 0;
    position_ = size_;
    if (write(&kEndMark, 1) != 1) return -1;
    std::fill(data_ + size_, data_ + capacity_, 0);
    return 0;
  }

 private:
  static constexpr int64_t kMaxSize = UINT32_MAX;

  // Grows by whole steps until `wanted` bytes fit.
  bool reserve(int64_t wanted) {
    if (wanted <= capacity_) return true;
    return growth_ > 0 && resize(capacity_ + (wanted - capacity_ + growth_ - 1) / growth_ * growth_);
  }

  bool resize(int64_t capacity) {
    if (capacity > kMaxSize) return false;
    void* moved = uloPtrGlobalReAlloc(data_, static_cast<uint32_t>(capacity), 0);
    if (!moved) return false;
    data_ = static_cast<uint8_t*>(moved);
    capacity_ = capacity;
    return true;
  }

  uint8_t*& data_;  // the caller's variable
  int64_t capacity_;
  int64_t growth_;
  int64_t size_;
  int64_t position_ = 0;
  bool writable_;
};

}  // namespace

std::unique_ptr<Medium> open_memory_medium(UloIOInfo& info, int32_t mode) {
  if (!info.data || (!*info.data && info.size > 0)) return nullptr;
  if (mode & ULO_CREATE) return std::make_unique<MemoryFile>(info, 0, is_writable(mode));
  const uint32_t size = size_before_end_mark(*info.data, info.size);
  auto file = std::make_unique<MemoryFile>(info, size, is_writable(mode));
  info.size = size;
  return file;
}
