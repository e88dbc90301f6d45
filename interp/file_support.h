// Between the file operators and the streams: the standard streams, and which files a document may touch.
#pragma once

#include <string_view>

#include "interp/context.h"

// Make the context's standard streams and `file_support`, and release whatever there is of them.
void psfinit();
void psffin();

// Writes to the standard output stream.
void psfprint(std::string_view text);

// Check a file object's stream: `ioerror` when it is null, `invalidfileaccess` when it works the other way.
inline int psf_chkread(const FFs* stream) {
  return !stream ? fail(PSERR_IOERROR) : !stream->ffsIsReadable() && fail(PSERR_INVALIDFILEACCESS);
}
inline int psf_chkwrite(const FFs* stream) {
  return !stream ? fail(PSERR_IOERROR) : !stream->ffsIsWritable() && fail(PSERR_INVALIDFILEACCESS);
}
