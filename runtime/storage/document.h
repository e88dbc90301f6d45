// What the handles into one compound document share, and what each of them holds. Private to this folder.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/file_record.h"
#include "runtime/storage/format.h"

// The sectors of a chain in order. Holding them spares every transfer a walk through the table.
using Chain = std::vector<uint32_t>;

struct SectorTable : UloSectorTable {
  SectorTable() : UloSectorTable{} {}
  ~SectorTable() { std::free(links); }
  SectorTable(const SectorTable&) = delete;
  SectorTable& operator=(const SectorTable&) = delete;
};

// Grows a table by whole sectors of free links until it has the link `index`.
bool reserve_link(UloSectorTable& table, uint32_t index);

// A chain up to the first link that leaves the table; nothing when it runs in a circle.
std::optional<Chain> follow_chain(uint32_t first, const UloSectorTable& table);

// Where a byte of a chain lies in the space that the chain's sectors divide; nothing beyond the chain's end.
std::optional<int64_t> locate(const Chain& chain, int64_t offset, uint32_t sector_size);

struct Document {
  // Null when memory is out.
  static std::shared_ptr<Document> over(UloFile* file);

  bool seek(int64_t offset) const { return uloSeek(file.get(), offset, SEEK_SET) == offset; }

  // Seeks to a byte of a chain of regular sectors.
  bool seek_in(const Chain& chain, int64_t offset) const {
    const auto place = locate(chain, offset, kSectorSize);
    return place && seek(kSectorSize + *place);
  }

  OwnedFile file;  // a little-endian view of the caller's file
  UloDocHeader header = {};
  SectorTable fat;
  SectorTable mini_fat;
  Chain directory_chain;
  Chain mini_stream;

  // While it is being created.
  bool writable = false;  // until the root is closed or something fails
  std::vector<UloDirEntry> directory;
  std::set<std::pair<uint32_t, std::string>> taken_names;  // by storage, in upper case
  uint32_t sector_count = 0;
  int open_streams = 0;
};

// A storage handle or a stream's record. uloRead and its kin work on the entry's data.
struct EntryRecord final : Medium {
  int32_t read(uint8_t* bytes, int32_t count) override;
  int32_t write(const uint8_t* bytes, int32_t count) override;
  int64_t seek(int64_t offset, int whence) override;
  int close() override;

  std::shared_ptr<Document> document;
  bool is_stream = false;
  bool created = false;
  uint32_t index = 0;  // in the directory
  uint32_t child = 0;  // where a search begins
  Chain chain;         // of mini sectors when the stream is small
  int64_t size = 0;
  int64_t position = 0;

  // A created stream holds back its last bytes, since only its final size tells where they belong.
  bool accepting = false;
  std::vector<uint8_t> held;
};

// The record in a handle; null for any other kind of handle.
EntryRecord* entry_of(UloFile* handle);
EntryRecord* storage_of(UloFile* handle);

// A handle with a new record in the document, or null.
OwnedFile make_entry(std::shared_ptr<Document> document, bool is_stream);

// The stream handle that takes over a record, or null.
UloFile* serve_stream(OwnedFile record, int32_t mode);

// Write what remains of a created stream, and of the document.
bool finish_stream(EntryRecord& stream);
bool finish_document(Document& document);
