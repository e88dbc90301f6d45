// The error exit jumps over the functions that call it, so they own nothing.
#include "streams/codecs/jpeg_memory.h"

#include <jerror.h>

#include <cstdlib>
#include <new>
#include <string_view>

#include "runtime/file.h"

// Held by a raw pointer from opening to closing of the store. An empty path means that there is no
// file to delete.
struct JpegTemporaryFile {
  char path[VEK_PATH_SIZE] = "";
  UloFile* handle = nullptr;
};

namespace {

constexpr long kDefaultMemoryLimit = 1000000;

// Also clears up after a create_file that got only part of the way. The handle is closed first,
// because some systems refuse to delete an open file.
void discard(JpegTemporaryFile* file) {
  uloClose(file->handle);
  if (*file->path) delete_file(file->path);
  delete file;
}

JpegTemporaryFile* create_file(JpegBackingStore& store) {
  store.name[0] = '\0';
  auto* const file = new (std::nothrow) JpegTemporaryFile;
  if (!file) return nullptr;
  if (ULOGetTempFileName(0, nullptr, 0, file->path)) {
    // copy() answers how many characters it wrote, which is where the terminator belongs. A long
    // path is cut here, but only for messages: opening and deleting use the full one.
    store.name[std::string_view(file->path).copy(store.name, sizeof store.name - 1)] = '\0';
    file->handle = uloOpen(file->path, nullptr, ULO_CREATE | ULO_READWRITE);
  }
  if (file->handle) return file;
  discard(file);
  return nullptr;
}

// Puts the file's name where the library's messages look for their parameter.
void set_message(j_common_ptr record, int code, const JpegBackingStore& store) {
  static_assert(sizeof store.name <= JMSG_STR_PARM_MAX);
  record->err->msg_code = code;
  std::snprintf(record->err->msg_parm.s, JMSG_STR_PARM_MAX, "%s", store.name);
}

void trace(j_common_ptr record, int code, const JpegBackingStore& store) {
  set_message(record, code, store);
  record->err->emit_message(record, 1);
}

UloFile* file_at(j_common_ptr record, const JpegBackingStore& store, long offset) {
  // Reads and writes share one file position, so each transfer seeks first. ERREXIT does not
  // return.
  if (uloSeek(store.file->handle, offset, SEEK_SET) < 0) ERREXIT(record, JERR_TFILE_SEEK);
  return store.file->handle;
}

void read_store(j_common_ptr record, JpegBackingStore* store, void* buffer, long offset, long count) {
  UloFile* const file = file_at(record, *store, offset);
  // A short read counts as a failure too, since the library needs the whole block.
  if (uloRead(file, buffer, static_cast<int32_t>(count)) != count) ERREXIT(record, JERR_TFILE_READ);
}

void write_store(j_common_ptr record, JpegBackingStore* store, void* buffer, long offset, long count) {
  UloFile* const file = file_at(record, *store, offset);
  if (uloWrite(file, buffer, static_cast<int32_t>(count)) != count) ERREXIT(record, JERR_TFILE_WRITE);
}

void close_store(j_common_ptr record, JpegBackingStore* store) {
  // The trace below can still name the file, because store->name is a separate copy of its path.
  discard(store->file);
  trace(record, JTRC_TFILE_CLOSE, *store);
}

}  // namespace

// A null result goes back to the library, which raises its own out-of-memory error.
void* jpeg_get_small(j_common_ptr, size_t size) { return std::malloc(size); }

void* jpeg_get_large(j_common_ptr, size_t size) { return std::malloc(size); }

void jpeg_free_small(j_common_ptr, void* object, size_t) { std::free(object); }

void jpeg_free_large(j_common_ptr, void* object, size_t) { std::free(object); }

size_t jpeg_mem_available(j_common_ptr record, size_t, size_t, size_t already_allocated) {
  const auto limit = static_cast<size_t>(record->mem->max_memory_to_use);
  // With a limit of 1000000 and 300000 allocated, 700000 remain. Beyond the limit the answer is 0,
  // as the unsigned difference would wrap. Arrays that do not fit go to a backing store.
  return limit > already_allocated ? limit - already_allocated : 0;
}

// The library keeps this as max_memory_to_use, which jpeg_mem_available reads.
long jpeg_mem_init(j_common_ptr) { return kDefaultMemoryLimit; }

void jpeg_mem_term(j_common_ptr) {}

void jpeg_open_backing_store(j_common_ptr record, JpegBackingStore* store, long) {
  store->file = create_file(*store);
  if (!store->file) {
    set_message(record, JERR_TFILE_CREATE, *store);
    // Jumps away, so the callbacks below are set only for a store that has its file.
    record->err->error_exit(record);
  }
  store->read = read_store;
  store->write = write_store;
  store->close = close_store;
  trace(record, JTRC_TFILE_OPEN, *store);
}
