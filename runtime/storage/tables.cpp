/*
 * Follows and grows the sector tables of a compound document, in which each link names the next
 * sector of a chain. Walks along the links share one loop that is bounded by the table's size, so
 * a circular chain still comes to an end. Tables grow by whole sectors of links, and setting a FAT
 * entry brings the header's sector count into step with the table.
 */
#include <algorithm>

#include "runtime/numeric.h"
#include "runtime/storage/document.h"

const uint8_t SIGNATURE[8] = {0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1};
const uint8_t ROOT_CLASSID[16] = {0x70, 0xae, 0x7b, 0xea, 0x3b, 0xfb, 0xcd, 0x11,
                                  0xa9, 0x03, 0x00, 0xaa, 0x00, 0x51, 0x0e, 0xa3};
const uint8_t STORAGE_CLASSID[16] = {0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

namespace {

// Visits the sectors of a chain while `visit` answers true. A chain with more sectors than its table runs in a circle,
// and then the answer is false.
template <class Visit>
bool walk_chain(uint32_t sector, const UloSectorTable& table, Visit visit) {
  // A link outside the table ends the chain, so the end mark needs no test of its own. In a table
  // of two where 0 links to 1 and 1 to 0, the third step answers false.
  for (uint32_t steps = 0; sector < table.count; sector = table.links[sector]) {
    if (steps++ == table.count) return false;
    if (!visit(sector)) break;
  }
  return true;
}

}  // namespace

std::optional<Chain> follow_chain(uint32_t first, const UloSectorTable& table) {
  Chain chain;
  const bool ends = walk_chain(first, table, [&](uint32_t sector) {
    chain.push_back(sector);
    return true;
  });
  return ends ? std::optional(std::move(chain)) : std::nullopt;
}

uint32_t uloGetSect(uint32_t first, uint32_t offset, uint32_t sector_size, const UloSectorTable* table) {
  uint32_t found = kEndOfChain;
  // With 512-byte sectors, offset 1300 shrinks to 788 and then 276, which lies in the third
  // sector. A chain that ends sooner leaves kEndOfChain.
  walk_chain(first, *table, [&](uint32_t sector) {
    if (offset < sector_size) found = sector;
    offset -= sector_size;
    return found == kEndOfChain;
  });
  return found;
}

uint32_t uloGetEndSect(uint32_t first, const UloSectorTable* table) {
  uint32_t last = kEndOfChain;
  const bool ends = walk_chain(first, *table, [&](uint32_t sector) {
    last = sector;
    return true;
  });
  return ends ? last : kEndOfChain;
}

std::optional<int64_t> locate(const Chain& chain, int64_t offset, uint32_t sector_size) {
  const auto index = static_cast<size_t>(offset / sector_size);
  if (index >= chain.size()) return std::nullopt;
  // Chain {7, 3} with offset 700 and 512-byte sectors gives 3 * 512 + 188 = 1724.
  return int64_t{chain[index]} * sector_size + offset % sector_size;
}

bool reserve_link(UloSectorTable& table, uint32_t index) {
  if (index < table.count) return true;
  const size_t count = round_up(size_t{index} + 1, kLinksPerSector);
  // Keeps table indexes below the special marks, which start at kDifatSector.
  if (count > kDifatSector) return false;
  const auto links = static_cast<uint32_t*>(std::realloc(table.links, count * sizeof(uint32_t)));
  // The table is still untouched here, and a failed realloc leaves its old block valid.
  if (!links) return false;
  std::fill(links + table.count, links + count, kFreeSector);
  table = {links, static_cast<uint32_t>(count)};
  return true;
}

int uloSetFATEntry(UloDocHeader* header, UloSectorTable* fat, uint32_t index, uint32_t value) {
  if (!reserve_link(*fat, index)) return 0;
  header->fat_sectors = fat->count / kLinksPerSector;
  fat->links[index] = value;
  return 1;
}
