// The memory layer that libjpeg expects of a port: the heap, and temporary files for images that outgrow a limit.
//
// The shared libjpeg brings a layer of its own, without files. Ours takes its place when the filter is the first to
// load the library; otherwise it is never called, and the codec works all the same. The library does not install the
// header for this interface, so its part is declared here.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include "runtime/export.h"

struct JpegTemporaryFile;

// libjpeg's record of the file behind one virtual array. The library allocates it, so the layout is fixed.
struct JpegBackingStore {
  using Transfer = void (*)(j_common_ptr record, JpegBackingStore* store, void* buffer, long offset, long count);

  Transfer read;
  Transfer write;
  void (*close)(j_common_ptr record, JpegBackingStore* store);
  JpegTemporaryFile* file;
  char name[64];  // cut short where it does not fit; `file` knows the whole path
};

// Allocate and release on the heap.
VEK_EXPORT void* jpeg_get_small(j_common_ptr record, size_t size);
VEK_EXPORT void* jpeg_get_large(j_common_ptr record, size_t size);
VEK_EXPORT void jpeg_free_small(j_common_ptr record, void* object, size_t size);
VEK_EXPORT void jpeg_free_large(j_common_ptr record, void* object, size_t size);

// How much of the record's limit is left for virtual arrays.
VEK_EXPORT size_t jpeg_mem_available(j_common_ptr record, size_t least, size_t most, size_t already_allocated);

// Start and end a record's use of the layer; the first answers the default limit.
VEK_EXPORT long jpeg_mem_init(j_common_ptr record);
VEK_EXPORT void jpeg_mem_term(j_common_ptr record);

// Makes a temporary file, which the store's `close` deletes. Failures leave through the record's error exit.
VEK_EXPORT void jpeg_open_backing_store(j_common_ptr record, JpegBackingStore* store, long total_size);
