// What a file handle holds. Private to the runtime.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "runtime/descriptor.h"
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

  // Hands on what is buffered, so that a failure shows now. Unlike `flush`, it never grows a memory file.
  virtual bool commit() { return true; }

  // What the I/O procedure behind this medium knows it by; 0 without a procedure.
  virtual intptr_t instance() const { return 0; }
};

struct UloIO {
  std::unique_ptr<Medium> medium;
  bool is_stream = false;  // of a compound document
  int line_format = ULO_LINE_LF;
  uint16_t byte_order = ULO_LITTLE_ENDIAN;
  uint16_t float_format = ULO_FLOAT_IEEE;
};

// A file handle is a memory handle that holds a UloIO.
inline UloIO& record_of(UloFile* file) { return *lock_as<UloIO>(reinterpret_cast<MemoryHandle>(file)); }

// A handle for the medium that `open` answers, or null. The handle is allocated first, so that a want of memory
// never leaves a file opened or emptied.
template <class Open>
UloFile* make_file(Open open) {
  OwnedHandle handle(GlobalAlloc(VEK_MEMORY_FLAGS, sizeof(UloIO)));
  std::unique_ptr<Medium> medium = handle ? open() : nullptr;
  if (!medium) return nullptr;
  new (GlobalLock(handle.get())) UloIO{std::move(medium)};
  return reinterpret_cast<UloFile*>(handle.release());
}

constexpr bool is_writable(int32_t mode) { return mode & (ULO_WRITE | ULO_READWRITE); }

// The media, each null when it does not open. They may throw std::bad_alloc.
std::unique_ptr<Medium> open_disk_medium(const char* name, int32_t mode);
std::unique_ptr<Medium> attach_disk_medium(FILE* stream);
std::unique_ptr<Medium> adopt_disk_medium(OwnedDescriptor& descriptor, int32_t mode);
std::unique_ptr<Medium> open_memory_medium(UloIOInfo& info, int32_t mode);
