/*
 * Opens files behind one handle type and passes each later call on to the Medium that holds the
 * bytes: a host's procedure, a disk file or stream, or memory. Opening picks the medium and keeps
 * it in the handle's record; reading, writing, seeking and closing look that record up again. Line
 * handling and copying are built on these same calls, so they work alike on every medium. The
 * record also keeps the line and data formats, and uloClose ends it.
 */
#include "runtime/file.h"

#include <unistd.h>
#include <vek/utility.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "runtime/file_record.h"
#include "runtime/guard.h"
#include "runtime/text.h"

namespace {

template <class T>
intptr_t as_word(T* pointer) {
  return reinterpret_cast<intptr_t>(pointer);
}

// A file that an I/O procedure serves.
class ServedFile final : public Medium {
 public:
  ServedFile(UloIOProc procedure, intptr_t attached_instance) : procedure_(procedure), instance_(attached_instance) {}

  // The procedure gets the open argument where later messages carry the instance. Its answer
  // becomes that instance, and 0 means that it did not open the name.
  bool open(intptr_t argument, const char* name, int32_t mode) {
    instance_ = procedure_(argument, ULOIO_OPEN, as_word(name), mode);
    owned_ = true;
    return instance_ != 0;
  }

  int32_t read(uint8_t* bytes, int32_t count) override { return transfer(ULOIO_READ, bytes, count); }
  int32_t write(const uint8_t* bytes, int32_t count) override { return transfer(ULOIO_WRITE, bytes, count); }

  // The procedure receives the address of a 32-bit offset, so 3000000000 answers -1 without a call
  // rather than arriving cut. Any negative answer becomes -1.
  int64_t seek(int64_t offset, int whence) override {
    if (!std::in_range<int32_t>(offset)) return -1;
    auto narrow = static_cast<int32_t>(offset);
    return std::max<int64_t>(procedure_(instance_, ULOIO_SEEK, as_word(&narrow), whence), -1);
  }

  // Only an instance that open() obtained is closed; an attached one stays with the host.
  int close() override { return owned_ && procedure_(instance_, ULOIO_CLOSE, 0, 0) < 0 ? -1 : 0; }

  intptr_t instance() const override { return instance_; }

 private:
  // Callers index their buffers with the answer, so an impossible one counts as a failure.
  int32_t transfer(int message, const uint8_t* bytes, int32_t count) {
    // With a count of 100, an answer of 40 passes as a short transfer, while 101 becomes -1.
    const intptr_t moved = procedure_(instance_, message, as_word(bytes), count);
    return moved < 0 || moved > count ? -1 : static_cast<int32_t>(moved);
  }

  UloIOProc procedure_;
  intptr_t instance_;
  bool owned_ = false;
};

std::unique_ptr<Medium> attach_medium(const UloIOInfo& info) {
  if (info.procedure) return std::make_unique<ServedFile>(info.procedure, info.instance);
  return attach_disk_medium(info.stream);
}

// A procedure is asked first. Where it declines, the name is tried on disk, and without a name the
// open fails. Memory serves only where there is neither a name nor a procedure.
std::unique_ptr<Medium> open_medium(const char* name, UloIOInfo* info, int32_t mode) {
  if (mode == ULO_ATTACH) return info ? attach_medium(*info) : nullptr;
  const bool served = info && info->procedure;
  if (served) {
    auto file = std::make_unique<ServedFile>(info->procedure, 0);
    if (file->open(info->open_argument, name, mode)) return file;
  }
  if (name && *name) return open_disk_medium(name, mode);
  // What was meant for a procedure is no data pointer.
  return info && !served ? open_memory_medium(*info, mode) : nullptr;
}

// Answers ULO_EXIST or ULO_DELETE.
intptr_t act_on_name(const char* name, const UloIOInfo* info, int32_t mode) {
  const bool test = mode & ULO_EXIST;
  if (info && info->procedure) return info->procedure(0, test ? ULOIO_EXIST : ULOIO_DELETE, as_word(name), 0);
  // A deletion answers 1 or 0, but a test answers 1 or -1, and a file that exists but cannot be
  // read counts as -1.
  if (!test) return name && unlink(name) == 0;
  return name && access(name, R_OK) == 0 ? 1 : -1;
}

// The next byte, or -1.
int read_byte(UloFile* file) {
  uint8_t byte;
  return uloRead(file, &byte, 1) == 1 ? byte : -1;
}

// Reads on from the current position and leaves it after the line end, or one byte further:
// "a\r\n" gives CRLF, while "a\rb" gives CR with the b consumed.
int find_line_format(UloFile* file) {
  int byte = read_byte(file);
  while (byte >= 0 && !is_line_end(byte)) byte = read_byte(file);
  if (byte < 0) return -1;
  if (byte == '\n') return ULO_LINE_LF;
  return read_byte(file) == '\n' ? ULO_LINE_CRLF : ULO_LINE_CR;
}

// Answers 0, or minus the bytes of the piece that was not written, or -1 when reading failed.
int64_t copy_pieces(UloFile* source, UloFile* destination) {
  constexpr size_t kPieceSize = 4096;
  uint8_t piece[kPieceSize];
  for (;;) {
    const int32_t count = uloRead(source, piece, sizeof piece);
    if (count <= 0) return count;
    // A short write counts the whole piece: 4000 of 4096 bytes written answers -4096.
    if (uloWrite(destination, piece, count) != count) return -count;
  }
}

// Stores the pattern for mkstemp in `out`.
bool make_temp_pattern(char* out) {
  // snprintf answers the length that it wanted to write, so a directory too long for `out` gives
  // false instead of a cut pattern.
  const auto store = [out](const char* directory) {
    return std::snprintf(out, VEK_PATH_SIZE, "%s/vekXXXXXX", directory) < VEK_PATH_SIZE;
  };
  UTOptionSet* options = UTGetGlobalOptionSet(UT_GLOBAL_OPTION_SET);
  if (!options) return store("/tmp");
  uint32_t size = sizeof(UTDirectoryOption);
  const auto option = static_cast<UTDirectoryOption*>(UTGlobalAllocFunction(size));
  if (!option) return false;
  const bool stored = store(UTGetOption(options, UTOPT_TEMP_DIRECTORY, option, &size) == 1 ? option->path : "/tmp");
  std::free(option);
  return stored;
}

}  // namespace

// With ULO_EXIST or ULO_DELETE the answer is a number in a pointer's type, and must be neither
// used nor closed as a file.
UloFile* uloOpen(const char* name, UloIOInfo* info, int32_t mode) {
  if (mode != ULO_ATTACH && (mode & (ULO_EXIST | ULO_DELETE))) {
    return reinterpret_cast<UloFile*>(act_on_name(name, info, mode));
  }
  return memory_guard<UloFile*>(nullptr, [&] { return make_file([&] { return open_medium(name, info, mode); }); });
}

// Takes the descriptor over at once: if no file can be made of it, it is closed here, so the
// caller must not use it again either way.
OwnedFile adopt_descriptor(int descriptor, int32_t mode) {
  OwnedDescriptor owned(descriptor);
  return OwnedFile(
      memory_guard<UloFile*>(nullptr, [&] { return make_file([&] { return adopt_disk_medium(owned, mode); }); }));
}

int uloClose(UloFile* file) {
  if (!file) return -1;
  UloIO& io = record_of(file);
  // What a host's procedure answers to a close means nothing; that of a document's stream is our own.
  const bool answer_counts = io.medium->instance() == 0 || io.is_stream;
  // close() stands before the && so that it runs even where its answer is ignored.
  const bool failed = io.medium->close() < 0 && answer_counts;
  // The record lies in the handle's own memory, so it is destroyed by hand before that memory is
  // freed. The handle is gone even when the answer is -1.
  io.~UloIO();
  GlobalFree(reinterpret_cast<MemoryHandle>(file));
  return failed ? -1 : 0;
}

int32_t uloRead(UloFile* file, void* buffer, int32_t count) {
  return file && count > 0 ? record_of(file).medium->read(static_cast<uint8_t*>(buffer), count) : 0;
}

int32_t uloWrite(UloFile* file, const void* buffer, int32_t count) {
  return file && count > 0 ? record_of(file).medium->write(static_cast<const uint8_t*>(buffer), count) : 0;
}

int32_t uloReadChar(UloFile* file, void* buffer, int32_t count) { return uloRead(file, buffer, count); }
int32_t uloWriteChar(UloFile* file, const void* buffer, int32_t count) { return uloWrite(file, buffer, count); }

int64_t uloSeek(UloFile* file, int64_t offset, int whence) {
  return file && whence >= SEEK_SET && whence <= SEEK_END ? record_of(file).medium->seek(offset, whence) : -1;
}

int32_t FillUloIOBuf(UloFile* file) { return file ? record_of(file).medium->fill() : -1; }
int32_t FlushUloIO(UloFile* file) { return file ? record_of(file).medium->flush() : -1; }

// Answers the line's length without its end. With size 4, "ab\r\n" stores "ab" and answers 2;
// "abcd\n" answers 4 with no terminating zero and leaves the line end unread. A last line without
// an end is stored, but answers -1.
int32_t uloReadLine(UloFile* file, char* buffer, int32_t size) {
  for (int32_t length = 0; length < size; ++length) {
    const int byte = read_byte(file);
    if (byte >= 0 && !is_line_end(byte)) {
      buffer[length] = static_cast<char>(byte);
      continue;
    }
    buffer[length] = '\0';
    const int last = byte == '\r' ? read_byte(file) : byte;
    if (last < 0) return -1;
    // The byte after a lone CR belongs to the next line, so it is given back, which needs a medium
    // that can seek.
    if (last != '\n') uloSeek(file, -1, SEEK_CUR);
    return length;
  }
  return size;
}

// The answer leaves the line end out, so an empty line answers 0. Any format other than LF or CR
// writes CRLF.
int32_t uloWriteLine(UloFile* file, const char* text, int32_t count) {
  if (!file) return 0;
  const int32_t written = uloWrite(file, text, count);
  const int format = record_of(file).line_format;
  for (const char end : std::string_view(format == ULO_LINE_LF ? "\n" : format == ULO_LINE_CR ? "\r" : "\r\n")) {
    if (const int32_t result = uloWrite(file, &end, 1); result != 1) return result;
  }
  return written;
}

int uloSetLineFormat(UloFile* file, int format) {
  if (file) record_of(file).line_format = format;
  return 0;
}

int uloGetLineFormat(UloFile* file) {
  const int format = find_line_format(file);
  // Rewinds to the start, not to where the caller was.
  uloSeek(file, 0, SEEK_SET);
  return format;
}

int uloSetDataFormat(UloFile* file, uint16_t byte_order, uint16_t float_format) {
  if (!file) return 0;
  record_of(file).byte_order = byte_order;
  record_of(file).float_format = float_format;
  return 0;
}

int uloGetDataFormat(UloFile* file, uint16_t* byte_order, uint16_t* float_format) {
  if (!file) return 0;
  *byte_order = record_of(file).byte_order;
  *float_format = record_of(file).float_format;
  return 0;
}

int64_t uloCopy(const char* source, const char* destination) {
  const OwnedFile from = open_file(source, ULO_READ);
  // A folder opens, but cannot be read.
  if (!from || FillUloIOBuf(from.get()) < 0) return -1;
  // Creating empties an existing disk file, so this waits until the source has proved readable.
  OwnedFile to = open_file(destination, ULO_CREATE | ULO_WRITE);
  if (!to) return -1;
  const int64_t shortfall = copy_pieces(from.get(), to.get());
  // Closing may still write buffered bytes, so its failure must reach the caller; release() keeps
  // the owner from closing again.
  return shortfall != 0 ? shortfall : uloClose(to.release());
}

// The first kind of separator found decides, backslash before slash before colon, and only the
// last extension goes: "C:\a\b.c.txt" gives "b.c". `out` must have room for the name and its zero.
char* s_getname(char* out, const char* path) {
  std::string_view name = path;
  for (const char separator : {'\\', '/', ':'}) {
    if (const size_t at = name.rfind(separator); at != name.npos) {
      name.remove_prefix(at + 1);
      break;
    }
  }
  name = name.substr(0, name.rfind('.'));
  store_cut({out, name.size() + 1}, name);
  return out;
}

int ULOGetTempFileName(int, const char*, unsigned, char* out) {
  const int descriptor = make_temp_pattern(out) ? mkstemp(out) : -1;
  if (descriptor < 0) {
    out[0] = '\0';
    return 0;
  }
  // The empty file that mkstemp made stays behind and keeps the name taken.
  close(descriptor);
  return 1;
}
