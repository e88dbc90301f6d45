/*
 * Supplies the samples of an image from files, strings or procedures, one row at a time. A file is
 * read straight into the row, while strings, and those that procedures return, are copied piece by
 * piece, with the unread rest kept for the next row. After the last row, the filters over a file
 * are flushed down to their end markers.
 */
#include "graphics/image/image_source.h"

#include <algorithm>

#include "interp/execute.h"
#include "interp/file_support.h"

namespace {

// The handle is resolved for each row, since the procedure of another source may close the file.
int read_file(const PSObject& file, std::span<uint8_t> buffer) {
  FFs* const stream = file.stream();
  if (psf_chkread(stream)) return 1;
  const auto count = static_cast<int>(buffer.size());
  // A file that ends within a row is an error, unlike a procedure that runs dry.
  return stream->ffsRead(buffer.data(), count) < count && fail(PSERR_IOERROR);
}

// A string that has been used up starts again from its beginning. An empty one is refused, as it
// could never fill a row.
int fetch_more(ImageSource& source) {
  PSObject string = source.object;
  if (source.object.is_procedure()) {
    if (ps_imgproc(source.object, &string)) return 1;
  } else if (string.length == 0) {
    return fail(PSERR_IOERROR);
  }
  source.unread = string.bytes();
  return 0;
}

// Whether the interpreter takes tokens from the stream, directly or through filters.
bool is_being_executed(const FFs* stream) {
  for (const PSObject& entry : psc->exstack.entries()) {
    if (entry.type != PSTYPE_FILE) continue;
    // What lies below an executed filter counts too, since taking tokens from the filter moves it
    // as well.
    for (const FFs* link = entry.stream(); link; link = link->underlying()) {
      if (link == stream) return true;
    }
  }
  return false;
}

// Some producers leave out a filter's end marker where the data below it ends anyway. With all samples read, that is
// no fault.
void skip_rest(FFs& filter) {
  const std::optional<Trap> trap = HeldHandler(ERR_StandardHandler).run([&] { filter.ffsFlush(); });
  if (!trap || (trap->info.code == ERR_BADDATA && filter.underlying()->ffsPeek() == FFS_EOF)) return;
  ERR_Trap(trap->info.module, trap->info.code);
}

}  // namespace

int ps_imgproc(const PSObject& procedure, PSObject* string) {
  PSObject* result;
  if (psrunproc(procedure) || psopget1(kString, &result, 0)) return 1;
  *string = *result;
  return psopdec(1);
}

int ps_imgread(ImageSource& source, std::span<uint8_t> buffer) {
  if (source.object.type == PSTYPE_FILE) return read_file(source.object, buffer);
  while (!buffer.empty()) {
    if (source.unread.empty() && fetch_more(source)) return 1;
    // An empty string from a procedure ends the data for this row, and the rest of it becomes
    // zero.
    if (source.unread.empty()) break;
    const size_t count = std::min(buffer.size(), source.unread.size());
    std::copy_n(source.unread.begin(), count, buffer.begin());
    // With rows of 100 bytes and strings of 256, the third row takes the last 56 bytes of one
    // string and 44 of the next.
    source.unread = source.unread.subspan(count);
    buffer = buffer.subspan(count);
    poll_bytes(count);
  }
  std::ranges::fill(buffer, 0);
  return 0;
}

// One buffer holds the rows of all sources in equal parts, in the order in which the converter
// expects them.
ImageReader::ImageReader(const Image& image) : row_(image.source_row_size() * image.source_count) {
  for (int i = 0; i < image.source_count; ++i) sources_.push_back({image.sources[i], {}});
}

int ImageReader::read_row() {
  const size_t size = row_.size() / sources_.size();
  for (size_t i = 0; i < sources_.size(); ++i) {
    if (ps_imgread(sources_[i], row().subspan(i * size, size))) return 1;
  }
  return 0;
}

void ImageReader::skip_to_end_markers() {
  for (const ImageSource& source : sources_) {
    if (source.object.type != PSTYPE_FILE) continue;
    FFs* stream = source.object.stream();
    // Goes from the outermost filter downwards and leaves the lowest stream alone. It also stops
    // at a stream that the interpreter is executing, because flushing that would swallow the
    // program text behind the image.
    for (; stream && stream->underlying() && !is_being_executed(stream); stream = stream->underlying()) {
      skip_rest(*stream);
    }
  }
}
