// Opening and reading a compound document. Its numbers come from a stranger: no count is believed beyond what the file
// has room for, and no chain or tree is followed further than it could honestly reach.
#include <algorithm>
#include <cstring>

#include "runtime/guard.h"
#include "runtime/storage/document.h"
#include "runtime/storage/storage.h"
#include "runtime/text.h"
#include "runtime/typed_io.h"

namespace {

bool read_header(Document& document) {
  const UloDocHeader& header = document.header;
  const int64_t file_size = uloSeek(document.file.get(), 0, SEEK_END);
  return document.seek(0) && uloReadStruct(document.file.get(), kDocHeaderDescriptor, &document.header, 1) == 1 &&
         std::memcmp(header.signature, SIGNATURE, sizeof SIGNATURE) == 0 && header.byte_order == kByteOrderMark &&
         header.sector_shift == kSectorShift && header.mini_sector_shift == kMiniSectorShift &&
         header.cutoff == kMiniStreamCutoff && header.fat_sectors < file_size / kSectorSize &&
         header.mini_fat_sectors < file_size / kSectorSize;
}

bool read_links(const Document& document, int64_t offset, uint32_t* links, uint32_t count) {
  return document.seek(offset) && uloReadLong(document.file.get(), links, count) > 0;
}

// The sectors of the FAT.
std::optional<Chain> uloReadDIFAT(const Document& document) {
  Chain sectors(kHeaderDifatLinks);
  if (!read_links(document, sizeof(UloDocHeader), sectors.data(), kHeaderDifatLinks)) return std::nullopt;
  std::set<uint32_t> visited;
  for (uint32_t next = document.header.first_difat_sector; sectors.size() < document.header.fat_sectors;) {
    uint32_t links[kLinksPerSector];
    if (!visited.insert(next).second || !read_links(document, sector_offset(next), links, kLinksPerSector)) {
      return std::nullopt;
    }
    sectors.insert(sectors.end(), links, links + kDifatLinksPerSector);
    next = links[kDifatLinksPerSector];
  }
  return sectors;
}

// Reads a table from the first `count` of these sectors.
bool read_table(const Document& document, const std::optional<Chain>& sectors, uint32_t count, SectorTable& table) {
  if (!sectors || sectors->size() < count || count > UINT32_MAX / kLinksPerSector) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t first = i * kLinksPerSector;
    if (!reserve_link(table, first)) return false;
    if (!read_links(document, sector_offset((*sectors)[i]), table.links + first, kLinksPerSector)) return false;
  }
  return true;
}

// Loads the table that links the sectors.
bool uloReadFAT(Document& document) {
  return read_table(document, uloReadDIFAT(document), document.header.fat_sectors, document.fat);
}

// Loads the table that links the pieces of the mini stream.
bool uloReadMiniFAT(Document& document) {
  const UloDocHeader& header = document.header;
  // Without a MiniFAT, the number of its first sector means nothing.
  return header.mini_fat_sectors == 0 || read_table(document, follow_chain(header.first_mini_fat_sector, document.fat),
                                                    header.mini_fat_sectors, document.mini_fat);
}

bool load_chain(Chain& chain, uint32_t first, const SectorTable& table) {
  auto followed = follow_chain(first, table);
  if (followed) chain = std::move(*followed);
  return followed.has_value();
}

std::optional<UloDirEntry> read_entry(const Document& document, uint32_t index) {
  UloDirEntry entry = {};
  if (!document.seek_in(document.directory_chain, int64_t{index} * kDirEntrySize) ||
      uloReadStruct(document.file.get(), kDirEntryReadDescriptor, &entry, 1) != 1 ||
      entry.name_length > sizeof entry.name) {
    return std::nullopt;
  }
  const int characters = entry.name_length / 2;
  for (int i = 0; i < characters; ++i) entry.name[i] = entry.name[2 * i];
  entry.name[characters] = '\0';
  return entry;
}

// Searches the tree under an entry for the root, or else for a name. Writers disagree on the tree's order, so all of
// it is searched.
std::optional<UloDirEntry> uloFindDirEntry(const Document& document, uint32_t top, EntryType type, const char* name) {
  std::vector<bool> visited(document.directory_chain.size() * kDirEntriesPerSector);
  for (std::vector<uint32_t> waiting = {top}; !waiting.empty();) {
    const uint32_t index = waiting.back();
    waiting.pop_back();
    if (index >= visited.size() || visited[index]) continue;
    visited[index] = true;
    const auto entry = read_entry(document, index);
    if (!entry) continue;
    if (type == EntryType::kRoot ? entry->type == type : stricmp(entry->name, name) == 0) return entry;
    waiting.insert(waiting.end(), {entry->right, entry->left});
  }
  return std::nullopt;
}

// Makes a record stand for the entry that is found under `top`.
bool uloLocateEntry(EntryRecord& record, uint32_t top, EntryType type, const char* name) {
  Document& document = *record.document;
  const auto entry = uloFindDirEntry(document, top, type, name);
  if (!entry) return false;
  record.child = entry->child;
  if (type == EntryType::kStorage || entry->size == 0) return true;
  if (type == EntryType::kRoot) return load_chain(document.mini_stream, entry->start, document.fat);
  record.size = entry->size;
  return load_chain(record.chain, entry->start, entry->size < kMiniStreamCutoff ? document.mini_fat : document.fat);
}

OwnedFile open_entry(std::shared_ptr<Document> document, uint32_t top, EntryType type, const char* name) {
  OwnedFile handle = make_entry(std::move(document), type == EntryType::kStream);
  return handle && uloLocateEntry(*entry_of(handle.get()), top, type, name) ? std::move(handle) : nullptr;
}

OwnedFile open_root(UloFile* file) {
  const auto document = Document::over(file);
  if (!document || !read_header(*document) || !uloReadFAT(*document) || !uloReadMiniFAT(*document) ||
      !load_chain(document->directory_chain, document->header.first_directory_sector, document->fat)) {
    return nullptr;
  }
  return open_entry(document, 0, EntryType::kRoot, nullptr);
}

OwnedFile open_child(UloFile* storage, EntryType type, const char* name) {
  const EntryRecord* parent = storage_of(storage);
  return parent && !parent->created && name ? open_entry(parent->document, parent->child, type, name) : nullptr;
}

// Seeks the file to a stream's position, and answers the bytes from there to the end of that sector; 0 when the
// stream's chain does not reach so far.
int64_t seek_piece(const EntryRecord& stream) {
  const Document& document = *stream.document;
  if (stream.size >= kMiniStreamCutoff) {
    return document.seek_in(stream.chain, stream.position) ? kSectorSize - stream.position % kSectorSize : 0;
  }
  const auto place = locate(stream.chain, stream.position, kMiniSectorSize);
  return place && document.seek_in(document.mini_stream, *place) ? kMiniSectorSize - *place % kMiniSectorSize : 0;
}

}  // namespace

int32_t EntryRecord::read(uint8_t* bytes, int32_t count) {
  int32_t done = 0;
  while (!created && done < count && position < size) {
    const auto piece = static_cast<int32_t>(std::min({seek_piece(*this), size - position, int64_t{count - done}}));
    const int32_t got = uloRead(document->file.get(), bytes + done, piece);
    if (got <= 0) break;
    done += got;
    position += got;
  }
  return done;
}

UloFile* uloOpenStorage(UloFile* source, const char* name) {
  if (!source || record_of(source).is_stream) return nullptr;
  return memory_guard<UloFile*>(nullptr, [&] {
    return (entry_of(source) ? open_child(source, EntryType::kStorage, name) : open_root(source)).release();
  });
}

UloFile* uloOpenStream(UloFile* storage, const char* name) {
  return memory_guard<UloFile*>(nullptr,
                                [&] { return serve_stream(open_child(storage, EntryType::kStream, name), ULO_READ); });
}
