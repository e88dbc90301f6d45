// What a file handle holds. Private to the runtime.
#pragma once

#include <memory>

#include "runtime/file.h"
#include "runtime/memory.h"

// Where the bytes of a file are. The results are those of uloRead, uloWrite and their kin.
class Medium {
 public:
  virtual ~Medium() = default;

  virtual int32_t read(uint8_t* bytes, int32_t count) = 0;
  virtual int32_t write(const uint8_t* bytes, int32_t count) = 0;
  virtual int64_t seek(int64_t offset, int whence) = 0;
  virtual int32_t fill() { return 0; }
  virtual int32_t flush() { return 0; }
  virtual int close() = 0;

  // The procedure that serves the file, if one does.
  virtual UloIOProc server() const { return nullptr; }
};

struct UloIO {
  std::unique_ptr<Medium> medium;
  int line_format = ULO_LINE_LF;
  uint16_t byte_order = ULO_LITTLE_ENDIAN;
  uint16_t float_format = ULO_FLOAT_IEEE;
};

// A file handle is a memory handle that holds a UloIO.
inline UloIO& record_of(UloFile* file) { return *lock_as<UloIO>(reinterpret_cast<MemoryHandle>(file)); }

// A handle for a medium. Without a medium or without memory it answers null, and the medium is closed.
UloFile* make_file(std::unique_ptr<Medium> medium);

constexpr bool is_writable(int32_t mode) { return mode & (ULO_WRITE | ULO_READWRITE); }

// The media, each null when it does not open. They may throw std::bad_alloc.
std::unique_ptr<Medium> open_disk_medium(const char* name, int32_t mode);
std::unique_ptr<Medium> attach_disk_medium(FILE* stream);
std::unique_ptr<Medium> open_memory_medium(UloIOInfo& info, int32_t mode);
