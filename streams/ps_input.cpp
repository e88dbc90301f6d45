/*
 * Recognises by its first bytes how a file holds its PostScript. A DOS EPS header or a PFB chain
 * becomes a masked stream over the ranges that it names. Other files go back to their start and
 * are read whole, or, when a page is asked for and an index can be had, as the sections of that
 * page.
 */
#include "streams/ps_input.h"

#include <algorithm>

#include "base/trap.h"
#include "runtime/numeric.h"
#include "runtime/text.h"
#include "streams/file_stream.h"
#include "streams/masked_stream.h"
#include "streams/page_index.h"

namespace {

// The magic, then the offset and the length of the PostScript section.
constexpr std::string_view kDosEpsMagic = "\xC5\xD0\xD3\xC6";
constexpr int kDosEpsHeaderSize = 12;

// A marker, a type and the length of the data that follows.
constexpr int kPfbHeaderSize = 6;
constexpr uint8_t kPfbMarker = 0x80;
constexpr size_t kMaxPfbSegments = 16;
enum PfbType : uint8_t { kPfbText = 1, kPfbBinary = 2, kPfbEnd = 3 };

int64_t word_at(const uint8_t* bytes) { return load_unsigned(bytes, 4, ByteOrder::kLowFirst); }

Ref<FFs> open_pfb(FFs& file) {
  std::vector<ByteRange> segments;
  // A segment of 1000 bytes at offset 0 gives the range 6 to 1006, and the next header is looked
  // for at 1006.
  for (int64_t offset = 0; file.ffsSeek(offset, FFS_SEEK_SET); offset += kPfbHeaderSize + segments.back().length) {
    uint8_t header[kPfbHeaderSize];
    const int size = file.ffsRead(header, kPfbHeaderSize);
    if (size < 2 || header[0] != kPfbMarker) break;
    // The end marker is the one way to succeed, and it needs just two bytes. It is tested before
    // the limit, so 16 segments and an end pass, while a seventeenth segment gives null.
    if (header[1] == kPfbEnd) return FFSMASK_New(&file, std::move(segments));
    const bool has_data = size == kPfbHeaderSize && (header[1] == kPfbText || header[1] == kPfbBinary);
    if (!has_data || segments.size() == kMaxPfbSegments) break;
    segments.push_back({offset + kPfbHeaderSize, word_at(header + 2)});
  }
  return nullptr;
}

Ref<FFs> open_page(Ref<FFs> file, int page, PsPag* given_index) {
  const Ref<PsPag> index = given_index ? Ref<PsPag>::share(given_index) : PSPAG_New(*file);
  // Without a usable index, as for a document of a single page, the whole file is served. The scan
  // has moved the position, hence the seek.
  if (!index) return file->ffsSeek(0, FFS_SEEK_SET) ? file : nullptr;
  page = std::min(page, PSPAG_GetNPages(*index));
  return PSPAG_GetNSections(*index, page) > 0 ? FFSMASK_New(file.get(), PSPAG_GetSections(*index, page)) : nullptr;
}

bool begins_as_postscript(FFs& stream) {
  int byte = stream.ffsGetc();
  while (byte == ' ' || byte == '\x04' || byte == '\t' || byte == '\f') byte = stream.ffsGetc();
  return byte == '%' && stream.ffsGetc() == '!';
}

}  // namespace

Ref<FFs> postscript_of(Ref<FFs> file, int page, PsPag* index) {
  if (!file) return nullptr;
  uint8_t header[kDosEpsHeaderSize];
  int size = file->ffsRead(header, kDosEpsHeaderSize);
  if (size == kDosEpsHeaderSize && as_text(header).starts_with(kDosEpsMagic)) {
    return FFSMASK_New(file.get(), {{word_at(header + 4), word_at(header + 8)}});
  }
  if (size >= kPfbHeaderSize && header[0] == kPfbMarker && header[1] == kPfbText) return open_pfb(*file);
  // A host's procedure may be unable to go back.
  if (!file->ffsSeek(0, FFS_SEEK_SET)) {
    while (size > 0) file->ffsUnread(header[--size]);
    // The header bytes went back last first, so header[0] is the next to be read. The page is
    // disregarded here, since picking sections needs seeking.
    return file;
  }
  return page > 0 ? open_page(std::move(file), page, index) : file;
}

Ref<FFs> FFSPS_New(std::string_view name, int page, PsPag* index) {
  return postscript_of(FFSBASE_New(name, FFS_READ), page, index);
}

int FFSPS_IsValid(const char* name) {
  return trap_guard(0, [&] {
    const Ref<FFs> stream = FFSPS_New(text_or_empty(name), 0, nullptr);
    return stream && begins_as_postscript(*stream);
  });
}
