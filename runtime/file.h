// Buffered binary files. One kind of handle reads and writes a disk file, a block of memory, an open C stream or
// whatever a host's I/O procedure serves, so that callers need not know where their bytes are.
#pragma once

#include <vek/io.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "runtime/export.h"

// A file handle is the address of one of these.
struct UloFile;

// Says what to open, where a name does not.
struct UloIOInfo {
  union {
    // A memory file: the caller's variable with the locked data of a memory handle. It is rewritten when the data
    // moves, so it must outlive the file.
    uint8_t** data;
    intptr_t open_argument;  // a procedure: the instance that goes with ULOIO_OPEN
  };
  uint32_t size;    // of a memory file; opening takes off trailing zeros and the end mark before them
  uint32_t growth;  // bytes added whenever a memory file is full
  FILE* stream;     // for ULO_ATTACH
  UloIOProc procedure;
  intptr_t instance;  // for ULO_ATTACH
};

enum LineFormat : int { ULO_LINE_CRLF = 0, ULO_LINE_CR = 1, ULO_LINE_LF = 2 };
enum : uint16_t { ULO_LITTLE_ENDIAN = 0, ULO_BIG_ENDIAN = 1 };
enum : uint16_t { ULO_FLOAT_IEEE = 0, ULO_FLOAT_FIXED = 1 };

// Opens a file through the procedure of `info`; without one, or when it refuses, by name; without a name, over the
// memory of `info`. The names "stdin" and "stdout" stand for the process's streams. Answers null on failure.
// ULO_EXIST (-1 when missing) and ULO_DELETE (1 when deleted, else 0) answer a number in place of a handle.
VEK_EXPORT UloFile* uloOpen(const char* name, UloIOInfo* info, int32_t mode);

// Writes what is pending and frees the handle; 0, or -1 on failure. A written memory file gets its end mark.
VEK_EXPORT int uloClose(UloFile* file);

// Answer the bytes moved, or -1 on failure.
VEK_EXPORT int32_t uloRead(UloFile* file, void* buffer, int32_t count);
VEK_EXPORT int32_t uloReadChar(UloFile* file, void* buffer, int32_t count);
VEK_EXPORT int32_t uloWrite(UloFile* file, const void* buffer, int32_t count);
VEK_EXPORT int32_t uloWriteChar(UloFile* file, const void* buffer, int32_t count);

// Moves from SEEK_SET, SEEK_CUR or SEEK_END and answers the new position, or -1. Only a writable file can be sought
// beyond its end, and a read-only memory file reaches its very end by SEEK_END alone.
VEK_EXPORT int64_t uloSeek(UloFile* file, int64_t offset, int whence);

// Reads up to a CR, LF or CR LF and answers the length: `size`, without a NUL, when the line goes on, and -1 when the
// file ends or fails before the line does.
VEK_EXPORT int32_t uloReadLine(UloFile* file, char* buffer, int32_t size);

// Writes a text and the line end that uloSetLineFormat chose, LF at first.
VEK_EXPORT int32_t uloWriteLine(UloFile* file, const char* text, int32_t count);
VEK_EXPORT int uloSetLineFormat(UloFile* file, int format);

// The LineFormat of the next line end, or -1 when there is none. Rewinds the file.
VEK_EXPORT int uloGetLineFormat(UloFile* file);

// How runtime/typed_io.h stores numbers in this file; little-endian and IEEE at first.
VEK_EXPORT int uloSetDataFormat(UloFile* file, uint16_t byte_order, uint16_t float_format);
VEK_EXPORT int uloGetDataFormat(UloFile* file, uint16_t* byte_order, uint16_t* float_format);

// Refills the buffer of a disk file with the bytes that follow it, and answers their number or -1.
VEK_EXPORT int32_t FillUloIOBuf(UloFile* file);

// Writes the buffer of a disk file and answers its bytes, or grows a memory file and answers 1; -1 on failure.
VEK_EXPORT int32_t FlushUloIO(UloFile* file);

// Seeks a C stream and answers its new position, or -1.
VEK_EXPORT int64_t unxSeek(FILE* stream, int64_t offset, int whence);

// Copies a file; 0 when complete, negative when not. A source that does not open leaves the destination alone.
VEK_EXPORT int64_t uloCopy(const char* source, const char* destination);

// Copies a path's file name without its extension into `out`, and answers `out`.
VEK_EXPORT char* s_getname(char* out, const char* path);

// Creates an empty private file in the host's temporary folder, for the caller to delete. Answers 1 with its path in
// `out`, which has VEK_PATH_SIZE bytes, or 0. The other arguments are not used.
VEK_EXPORT int ULOGetTempFileName(int drive, const char* prefix, unsigned unique, char* out);

struct CloseFile {
  void operator()(UloFile* file) const { uloClose(file); }
};

// A file that closes itself. To learn whether a written one was completed, call uloClose(file.release()).
using OwnedFile = std::unique_ptr<UloFile, CloseFile>;

// Opens a handle over the descriptor of a disk file, with ULO_READ or ULO_READWRITE. The handle owns the descriptor
// from then on; when it cannot be made the descriptor is closed and the answer is null.
OwnedFile adopt_descriptor(int descriptor, int32_t mode);

inline OwnedFile open_file(const char* name, int32_t mode) { return OwnedFile(uloOpen(name, nullptr, mode)); }
inline bool file_exists(const char* name) {
  return reinterpret_cast<intptr_t>(uloOpen(name, nullptr, ULO_EXIST)) != -1;
}
inline bool delete_file(const char* name) { return uloOpen(name, nullptr, ULO_DELETE) != nullptr; }
