// Writing a compound document. Stream data goes to the file as it comes; the directory, the tables and the header
// follow when the root is closed. After one failure the tables no longer tell the truth, so every later step fails too.
#include <algorithm>
#include <span>

#include "runtime/guard.h"
#include "runtime/storage/document.h"
#include "runtime/storage/storage.h"
#include "runtime/typed_io.h"

namespace {

using Bytes = std::span<const uint8_t>;

// The format's limit for this sector size.
constexpr int64_t kMaxStreamSize = INT32_MAX;

// Runs one step of the writing, unless an earlier one has failed.
template <class Step>
bool attempt(Document& document, Step step) {
  return document.writable = document.writable && memory_guard(false, step);
}

bool write_bytes(Document& document, Bytes bytes) {
  const auto count = static_cast<int32_t>(bytes.size());
  return uloWrite(document.file.get(), bytes.data(), count) == count;
}

bool write_zeros(Document& document, size_t count) {
  static constexpr uint8_t kZeros[kSectorSize] = {};
  return write_bytes(document, {kZeros, count});
}

bool write_links(Document& document, const uint32_t* links, uint32_t count) {
  return uloWriteLong(document.file.get(), links, count) == static_cast<int32_t>(count);
}

bool commit(Document& document) { return record_of(document.file.get()).medium->commit(); }

// Makes a sector the end of a chain whose first sector is noted in `start`.
void extend_chain(Chain& chain, uint32_t& start, SectorTable& table, uint32_t sector) {
  (chain.empty() ? start : table.links[chain.back()]) = sector;
  table.links[sector] = kEndOfChain;
  chain.push_back(sector);
}

// Takes the next sector at the end of the file.
bool claim_sector(Document& document, uint32_t mark) {
  return uloSetFATEntry(&document.header, &document.fat, document.sector_count++, mark);
}

// Adds a sector to a chain and seeks to it. The caller fills it.
bool begin_sector(Document& document, Chain& chain, uint32_t& start) {
  const uint32_t sector = document.sector_count;
  if (!claim_sector(document, kEndOfChain)) return false;
  extend_chain(chain, start, document.fat, sector);
  return document.seek(sector_offset(sector));
}

// ---- Streams

Bytes piece_at(Bytes bytes, size_t offset, size_t limit) {
  return bytes.subspan(offset, std::min(limit, bytes.size() - offset));
}

bool write_sectors(EntryRecord& stream) {
  Document& document = *stream.document;
  for (size_t offset = 0; offset < stream.held.size(); offset += kSectorSize) {
    const Bytes piece = piece_at(stream.held, offset, kSectorSize);
    if (!begin_sector(document, stream.chain, document.directory[stream.index].start) ||
        !write_bytes(document, piece) || !write_zeros(document, kSectorSize - piece.size())) {
      return false;
    }
  }
  stream.held.clear();
  return true;
}

// Makes room for one more mini sector in the MiniFAT and in the mini stream, and seeks to it.
bool reach_free_mini_sector(Document& document) {
  UloDirEntry& root = document.directory.front();
  if (root.size > kMaxStreamSize - kMiniSectorSize) return false;
  if (!reserve_link(document.mini_fat, root.size / kMiniSectorSize)) return false;
  document.header.mini_fat_sectors = document.mini_fat.count / kLinksPerSector;
  const bool full = root.size == document.mini_stream.size() * kSectorSize;
  if (full && !(begin_sector(document, document.mini_stream, root.start) && write_zeros(document, kSectorSize))) {
    return false;
  }
  return document.seek_in(document.mini_stream, root.size);
}

bool write_mini_sectors(EntryRecord& stream) {
  Document& document = *stream.document;
  uint32_t& mini_stream_size = document.directory.front().size;
  if (stream.held.empty()) return reach_free_mini_sector(document);
  for (size_t offset = 0; offset < stream.held.size(); offset += kMiniSectorSize) {
    if (!reach_free_mini_sector(document) || !write_bytes(document, piece_at(stream.held, offset, kMiniSectorSize))) {
      return false;
    }
    extend_chain(stream.chain, document.directory[stream.index].start, document.mini_fat,
                 mini_stream_size / kMiniSectorSize);
    mini_stream_size += kMiniSectorSize;
  }
  stream.held.clear();
  return true;
}

// Writes the start of `bytes` at the stream's position, and answers how many that were, or 0.
size_t write_piece(EntryRecord& stream, Bytes bytes) {
  Document& document = *stream.document;
  const int64_t held_start = std::ssize(stream.chain) * kSectorSize;
  if (stream.position < held_start) {
    const Bytes piece = piece_at(bytes, 0, kSectorSize - stream.position % kSectorSize);
    return document.seek_in(stream.chain, stream.position) && write_bytes(document, piece) ? piece.size() : 0;
  }
  const auto offset = static_cast<size_t>(stream.position - held_start);
  const Bytes piece = piece_at(bytes, 0, kMiniStreamCutoff - offset);
  stream.held.resize(std::max(stream.held.size(), offset + piece.size()));
  std::copy(piece.begin(), piece.end(), stream.held.begin() + offset);
  return stream.held.size() < kMiniStreamCutoff || write_sectors(stream) ? piece.size() : 0;
}

bool write_stream(EntryRecord& stream, Bytes bytes) {
  while (!bytes.empty()) {
    const size_t count = write_piece(stream, bytes);
    if (count == 0) return false;
    bytes = bytes.subspan(count);
    stream.position += count;
    stream.size = std::max(stream.size, stream.position);
  }
  stream.document->directory[stream.index].size = static_cast<uint32_t>(stream.size);
  return true;
}

// Readers tell by a stream's size which kind of sectors it has, so only the way that fits its size is taken.
bool belongs_in_mini_stream(const EntryRecord& stream) { return stream.size < kMiniStreamCutoff; }

// ---- The end of the document

UloDirEntry with_wide_name(const UloDirEntry& entry) {
  UloDirEntry wide = entry;
  for (size_t i = 0; i < sizeof wide.name; ++i) wide.name[i] = i % 2 ? '\0' : entry.name[i / 2];
  return wide;
}

bool write_directory(Document& document) {
  size_t room = 0;
  for (const UloDirEntry& entry : document.directory) {
    if (room == 0) {
      if (!begin_sector(document, document.directory_chain, document.header.first_directory_sector)) return false;
      room = kSectorSize;
    }
    const UloDirEntry stored = with_wide_name(entry);
    if (uloWriteStruct(document.file.get(), kDirEntryWriteDescriptor, &stored, 1) != 1) return false;
    room -= kDirEntrySize;
  }
  return write_zeros(document, room);
}

bool write_mini_fat(Document& document) {
  Chain chain;
  for (uint32_t first = 0; first < document.mini_fat.count; first += kLinksPerSector) {
    if (!begin_sector(document, chain, document.header.first_mini_fat_sector) ||
        !write_links(document, document.mini_fat.links + first, kLinksPerSector)) {
      return false;
    }
  }
  return true;
}

// The sectors set aside for the FAT and the DIFAT. The FAT must describe these too, hence the generous measure.
struct TableRoom {
  uint32_t fat;
  uint32_t difat;
};

TableRoom measure_tables(const Document& document) {
  const auto difat_for = [](uint32_t fat) { return (fat - kHeaderDifatLinks) / kDifatLinksPerSector + 1; };
  uint32_t fat = document.header.fat_sectors + document.header.fat_sectors / kLinksPerSector + 1;
  if (fat <= kHeaderDifatLinks) return {fat, 0};
  fat += 1 + difat_for(fat) / kLinksPerSector;
  while (document.sector_count + fat + difat_for(fat) > fat * kLinksPerSector) ++fat;
  return {fat, difat_for(fat)};
}

// Claims the sectors of both tables, and answers the DIFAT with its unused links.
std::optional<Chain> claim_tables(Document& document, TableRoom room) {
  Chain difat(kHeaderDifatLinks + room.difat * kDifatLinksPerSector, kFreeSector);
  for (uint32_t i = 0; i < room.fat + room.difat; ++i) {
    if (i < room.fat) difat[i] = document.sector_count;
    if (!claim_sector(document, i < room.fat ? kFatSector : kDifatSector)) return std::nullopt;
  }
  return difat;
}

// The sectors that the FAT does not fill hold free links. The header leaves them out of its count, unless the count
// would then end before the last DIFAT sector: other readers refuse such a file.
bool write_fat(Document& document, uint32_t first_sector, TableRoom room) {
  uint32_t& counted = document.header.fat_sectors;
  if (room.difat > 0 && counted < kHeaderDifatLinks + (room.difat - 1) * kDifatLinksPerSector) counted = room.fat;
  return reserve_link(document.fat, room.fat * kLinksPerSector - 1) && document.seek(sector_offset(first_sector)) &&
         write_links(document, document.fat.links, document.fat.count);
}

bool write_difat(Document& document, const Chain& difat, uint32_t sectors) {
  if (sectors == 0) return true;
  const uint32_t first = document.sector_count - sectors;
  document.header.first_difat_sector = first;
  document.header.difat_sectors = sectors;
  for (uint32_t i = 0; i < sectors; ++i) {
    const uint32_t next = i + 1 < sectors ? first + i + 1 : kFreeSector;
    if (!write_links(document, &difat[kHeaderDifatLinks + i * kDifatLinksPerSector], kDifatLinksPerSector) ||
        !write_links(document, &next, 1)) {
      return false;
    }
  }
  return true;
}

bool write_header(Document& document, const Chain& difat, uint32_t fat_sectors) {
  return document.seek(0) && uloWriteStruct(document.file.get(), kDocHeaderDescriptor, &document.header, 1) == 1 &&
         write_links(document, difat.data(), std::min(fat_sectors, kHeaderDifatLinks));
}

bool write_tables_and_header(Document& document) {
  const TableRoom room = measure_tables(document);
  const auto difat = claim_tables(document, room);
  return difat && write_fat(document, difat->front(), room) && write_difat(document, *difat, room.difat) &&
         commit(document) && write_header(document, *difat, room.fat) && commit(document);
}

}  // namespace

int32_t EntryRecord::write(const uint8_t* bytes, int32_t count) {
  if (!accepting || position + count > kMaxStreamSize) return 0;
  return attempt(*document, [&] { return write_stream(*this, {bytes, bytes + count}); }) ? count : 0;
}

bool finish_stream(EntryRecord& stream) {
  Document& document = *stream.document;
  if (!std::exchange(stream.accepting, false)) return document.writable;
  --document.open_streams;
  return attempt(document, [&] {
    return (stream.size <= kMiniStreamCutoff ? write_mini_sectors(stream) : write_sectors(stream)) && commit(document);
  });
}

bool finish_document(Document& document) {
  const bool finished = attempt(document, [&] {
    return document.open_streams == 0 && write_directory(document) && write_mini_fat(document) &&
           write_tables_and_header(document);
  });
  document.writable = false;
  return finished;
}

int32_t uloDocWriteToFAT(UloFile* record) {
  EntryRecord* stream = entry_of(record);
  if (!stream || !stream->accepting || belongs_in_mini_stream(*stream)) return 0;
  const auto count = static_cast<int32_t>(stream->held.size());
  return attempt(*stream->document, [&] { return write_sectors(*stream); }) ? count : 0;
}

int32_t uloDocWriteToMiniFAT(UloFile* record) {
  EntryRecord* stream = entry_of(record);
  if (!stream || !stream->accepting || !belongs_in_mini_stream(*stream)) return 0;
  return finish_stream(*stream) ? static_cast<int32_t>(stream->size) : 0;
}
