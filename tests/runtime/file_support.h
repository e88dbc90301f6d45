// What the runtime's tests share.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <string>

#include "runtime/file.h"
#include "runtime/memory.h"
#include "tests/support/random_bytes.h"

// A failed read becomes text, so that one comparison covers both outcomes; a short read gives just
// the bytes that arrived.
inline std::string read_text(UloFile* file, int32_t limit) {
  std::string bytes(limit, '\0');
  const int32_t count = uloRead(file, bytes.data(), limit);
  return count < 0 ? "read error" : bytes.substr(0, count);
}

inline int32_t write_text(UloFile* file, std::string_view bytes) {
  return uloWrite(file, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The block under a memory file.
struct MemoryBlock {
  explicit MemoryBlock(std::string_view bytes) : data(static_cast<uint8_t*>(uloPtrGlobalAlloc(bytes.size()))) {
    bytes.copy(reinterpret_cast<char*>(data), bytes.size());
  }
  ~MemoryBlock() { uloPtrGlobalFree(data); }
  MemoryBlock(const MemoryBlock&) = delete;

  OwnedFile open(int32_t mode, uint32_t growth = 0) {
    // The file gets the address of the pointer, so a block that moves while growing is still found
    // by the next open and by the destructor.
    info.data = &data;
    info.size = GlobalSize(GlobalHandle(data));
    info.growth = growth;
    return OwnedFile(uloOpen(nullptr, &info, mode));
  }

  uint8_t* data;
  UloIOInfo info = {};
};

// Makes the disk full at `size` bytes of any one file while it lives.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error instead.
  explicit FileSizeLimit(rlim_t size) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // Keeping the hard limit lets the destructor raise the soft one again.
    const rlimit limit{size, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes first, while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;

 private:
  rlimit old_;
  void (*old_handler_)(int);
};
