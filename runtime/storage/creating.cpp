// Adding storages and streams to the directory of a new compound document.
#include <algorithm>
#include <cstring>

#include "runtime/guard.h"
#include "runtime/storage/document.h"
#include "runtime/storage/storage.h"
#include "runtime/text.h"

namespace {

constexpr uint16_t kMinorVersion = 0x3E;
constexpr uint16_t kMajorVersion = 3;
constexpr uint8_t kRed = 0, kBlack = 1;

// What storages carry in the last two bytes of their size, which this version of the format leaves unused.
constexpr uint8_t kStorageFiller = 0x92;

// With 31 characters and the terminator, a name just fills the 64 bytes that an entry has for it
// in the file.
bool fits_entry(const char* name) { return name && *name && std::strlen(name) <= kMaxEntryName; }

UloDirEntry new_entry(EntryType type, const char* name) {
  UloDirEntry entry = {};
  // Counts two bytes for each character and for the terminator: "Data" gives (4 + 1) * 2 = 10.
  entry.name_length = static_cast<uint16_t>((store_cut(entry.name, name) + 1) * 2);
  entry.type = type;
  entry.color = type == EntryType::kStorage ? kBlack : kRed;
  entry.left = entry.right = entry.child = kNoEntry;
  entry.start = kFreeSector;
  // Streams keep a zero class and zero upper size bytes; only storages and the root get what
  // follows.
  if (type == EntryType::kStream) return entry;
  std::memcpy(entry.class_id, type == EntryType::kRoot ? ROOT_CLASSID : STORAGE_CLASSID, sizeof entry.class_id);
  entry.size_high[2] = entry.size_high[3] = kStorageFiller;
  return entry;
}

// The order of a storage's tree: shorter names first, then by signed bytes.
bool goes_before(const UloDirEntry& a, const UloDirEntry& b) {
  if (a.name_length != b.name_length) return a.name_length < b.name_length;
  // Compares whole arrays, whose tails new_entry has zeroed. Bytes from 0x80 up count as negative,
  // so 0xE9 (-23) sorts before 'A' (65).
  return std::lexicographical_compare(a.name, std::end(a.name), b.name, std::end(b.name), std::less<int8_t>());
}

OwnedFile create_root(UloFile* file, const char* name) {
  if (!file || entry_of(file) || record_of(file).is_stream) return nullptr;
  OwnedFile root = make_entry(Document::over(file), false);
  if (!root) return nullptr;
  // Must come before the tables grow, because uloInitHeader does nothing once the FAT has links.
  // It also clears the sector counts that are set further down.
  uloInitHeader(root.get(), 1);
  EntryRecord& record = *entry_of(root.get());
  Document& document = *record.document;
  // The root becomes entry 0, which is the index a new record starts with and the one
  // uloLinkDirEntry refuses to link.
  document.directory.push_back(new_entry(EntryType::kRoot, name));
  // The header comes last, when its numbers are known.
  const uint8_t placeholder[kSectorSize] = {};
  // Asking for link 0 gives each table one whole sector of links, which matches the counts of 1
  // below. The placeholder fills the first 512 bytes, so sector 0 starts at 512.
  if (!reserve_link(document.fat, 0) || !reserve_link(document.mini_fat, 0) || !document.seek(0) ||
      uloWrite(document.file.get(), placeholder, kSectorSize) != kSectorSize) {
    return nullptr;
  }
  document.header.fat_sectors = document.header.mini_fat_sectors = 1;
  // Set last, after each step that can fail.
  record.created = document.writable = true;
  return root;
}

// Enters a record into the directory. When that fails or throws, the document is as it was.
bool add_entry(EntryRecord& record, UloFile* parent, const char* name) {
  Document& document = *record.document;
  std::string upper = name;
  strupr(upper.data());
  std::vector<UloDirEntry>& directory = document.directory;
  // Makes room before the name is taken, so the push_back below cannot run out of memory and leave
  // a name without an entry. The root is already there, so doubling always gains room.
  if (directory.size() == directory.capacity()) directory.reserve(2 * directory.size());
  // The key pairs the parent's index with the upper-case name: "Data" and "DATA" collide within
  // one storage, while different storages may use the same name.
  if (!document.taken_names.emplace(entry_of(parent)->index, std::move(upper)).second) return false;
  record.index = static_cast<uint32_t>(directory.size());
  record.created = true;
  directory.push_back(new_entry(record.is_stream ? EntryType::kStream : EntryType::kStorage, name));
  return uloLinkDirEntry(record.index, parent);
}

// A handle for a new entry of `parent` that is not in the directory yet.
OwnedFile prepare_child(UloFile* parent, bool is_stream) {
  const EntryRecord* storage = storage_of(parent);
  // The new handle shares ownership of the document with its parent.
  return storage && storage->document->writable ? make_entry(storage->document, is_stream) : nullptr;
}

OwnedFile create_storage(UloFile* parent, const char* name) {
  // The handle comes first, so that failing to make it leaves the directory untouched.
  OwnedFile storage = prepare_child(parent, false);
  return storage && add_entry(*entry_of(storage.get()), parent, name) ? std::move(storage) : nullptr;
}

OwnedFile create_stream(UloFile* parent, const char* name) {
  OwnedFile handle = prepare_child(parent, true);
  if (!handle) return nullptr;
  // The reference outlives the move below, since the stream handle takes over this same record. If
  // that fails, the record is not touched again.
  EntryRecord& record = *entry_of(handle.get());
  // Reserved before the entry is added, so running out of memory here changes nothing in the
  // directory.
  record.held.reserve(kMiniStreamCutoff);
  OwnedFile stream(serve_stream(std::move(handle), ULO_WRITE));
  if (!stream || !add_entry(record, parent, name)) return nullptr;
  // Only a stream that has its entry accepts data and counts as open.
  record.accepting = true;
  ++record.document->open_streams;
  return stream;
}

}  // namespace

void uloInitHeader(UloFile* storage, int fresh) {
  const EntryRecord* record = storage_of(storage);
  // A header is filled in only for a storage whose document has no FAT links yet; otherwise the
  // call changes nothing.
  if (!fresh || !record || record->document->fat.count > 0) return;
  UloDocHeader& header = record->document->header;
  header = {};
  std::memcpy(header.signature, SIGNATURE, sizeof SIGNATURE);
  header.minor_version = kMinorVersion;
  header.major_version = kMajorVersion;
  header.byte_order = kByteOrderMark;
  header.sector_shift = kSectorShift;
  header.mini_sector_shift = kMiniSectorShift;
  header.cutoff = kMiniStreamCutoff;
  // No sector has been given to the directory or the MiniFAT yet, and the list of DIFAT sectors is
  // empty.
  header.first_directory_sector = header.first_mini_fat_sector = kFreeSector;
  header.first_difat_sector = kEndOfChain;
}

int uloLinkDirEntry(uint32_t index, UloFile* parent) {
  const EntryRecord* storage = storage_of(parent);
  if (!storage || index == 0 || index >= storage->document->directory.size()) return 0;
  std::vector<UloDirEntry>& directory = storage->document->directory;
  // Points at the field that will receive the index: first the storage's child, then a left or
  // right link. The directory must not grow during the walk, or the pointer would dangle.
  uint32_t* link = &directory[storage->index].child;
  while (*link != kNoEntry) {
    UloDirEntry& other = directory[*link];
    // Only an exact match is refused here; add_entry has already caught names that differ in case.
    if (std::strcmp(other.name, directory[index].name) == 0) return 0;
    // Length decides first, so "Zed" goes to the left of "Alpha". The tree is never rebalanced,
    // and names added in sorted order form one long chain.
    link = goes_before(directory[index], other) ? &other.left : &other.right;
  }
  *link = index;
  return 1;
}

UloFile* uloCreateStorage(UloFile* file, UloFile* parent, const char* name) {
  if (!fits_entry(name)) return nullptr;
  // Without a parent the file itself becomes a new document and the name goes to its root; with
  // one, `file` is ignored.
  return memory_guard<UloFile*>(
      nullptr, [&] { return (parent ? create_storage(parent, name) : create_root(file, name)).release(); });
}

UloFile* uloCreateStream(UloFile* storage, const char* name) {
  if (!fits_entry(name)) return nullptr;
  return memory_guard<UloFile*>(nullptr, [&] { return create_stream(storage, name).release(); });
}
