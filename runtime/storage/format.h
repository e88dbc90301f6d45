// The layout of a compound document: a small file system inside one file. Behind a header, the file is a row of
// 512-byte sectors that an allocation table (FAT) links into chains; a list of the FAT's own sectors (DIFAT) begins in
// the header. One chain is the directory. Streams below the cutoff share another, the mini stream, whose 64-byte
// pieces have a table of their own (MiniFAT). All numbers are little-endian.
#pragma once

#include <cstdint>

#include "runtime/export.h"

constexpr uint32_t kSectorShift = 9;
constexpr uint32_t kMiniSectorShift = 6;
constexpr uint32_t kSectorSize = 1 << kSectorShift;
constexpr uint32_t kMiniSectorSize = 1 << kMiniSectorShift;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint16_t kByteOrderMark = 0xFFFE;

constexpr uint32_t kLinksPerSector = kSectorSize / 4;
constexpr uint32_t kHeaderDifatLinks = 109;
constexpr uint32_t kDifatLinksPerSector = kLinksPerSector - 1;  // the last word names the next DIFAT sector
constexpr uint32_t kDirEntrySize = 128;
constexpr uint32_t kDirEntriesPerSector = kSectorSize / kDirEntrySize;
constexpr uint32_t kMaxEntryName = 31;

// What a table holds in place of a link.
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;

constexpr uint32_t kNoEntry = 0xFFFFFFFF;

constexpr int64_t sector_offset(uint32_t sector) { return (int64_t{sector} + 1) * kSectorSize; }

// The first bytes of every document, and the classes of the entries that we create.
VEK_EXPORT const uint8_t SIGNATURE[8];
VEK_EXPORT const uint8_t ROOT_CLASSID[16];
VEK_EXPORT const uint8_t STORAGE_CLASSID[16];

constexpr char kDocHeaderDescriptor[] = "8c16c5s10c8l";

struct UloDocHeader {
  uint8_t signature[8];
  uint8_t class_id[16];
  uint16_t minor_version;
  uint16_t major_version;
  uint16_t byte_order;
  uint16_t sector_shift;
  uint16_t mini_sector_shift;
  uint8_t reserved[10];
  uint32_t fat_sectors;
  uint32_t first_directory_sector;
  uint32_t transaction;
  uint32_t cutoff;
  uint32_t first_mini_fat_sector;
  uint32_t mini_fat_sectors;
  uint32_t first_difat_sector;
  uint32_t difat_sectors;
};
static_assert(sizeof(UloDocHeader) == 76);

enum class EntryType : uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };

constexpr char kDirEntryReadDescriptor[] = "64C1S2C3L16C1L2D2L2C";
constexpr char kDirEntryWriteDescriptor[] = "64C1S2C3L16C1L2D2L2C2C";

// The entries of a storage form a binary tree under its `child`.
struct UloDirEntry {
  char name[64];         // UTF-16 in the file, a byte for each character in memory
  uint16_t name_length;  // bytes in the file, with the terminator
  EntryType type;
  uint8_t color;
  uint32_t left;
  uint32_t right;
  uint32_t child;
  uint8_t class_id[16];
  uint32_t state;
  alignas(8) uint64_t times[2];
  uint32_t start;  // a mini sector for a small stream; for the root, where the mini stream starts
  uint32_t size;
  uint8_t size_high[4];
};
static_assert(sizeof(UloDirEntry) == 136);

// A FAT or MiniFAT: for each sector, the next one of its chain.
struct UloSectorTable {
  uint32_t* links;  // a block of the C heap
  uint32_t count;
};

// The sector of a chain that holds a byte offset; kEndOfChain when the chain leaves the table before it.
VEK_EXPORT uint32_t uloGetSect(uint32_t first, uint32_t offset, uint32_t sector_size, const UloSectorTable* table);

// The last sector of a chain; kEndOfChain when it is empty or has no end.
VEK_EXPORT uint32_t uloGetEndSect(uint32_t first, const UloSectorTable* table);

// Sets a link of the FAT, which grows by whole sectors until it has that link. Answers 1, or 0 when memory is out.
VEK_EXPORT int uloSetFATEntry(UloDocHeader* header, UloSectorTable* fat, uint32_t index, uint32_t value);
