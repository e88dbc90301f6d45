/*
 * Stores resources at the tail of a file and finds them again from its end. Reading starts with
 * last_block, which checks the trailer there; block_before steps back from one block to the one
 * ahead of it, and first_unit decodes the unit at a block's start. Both ways of adding go through
 * ResourceFile::extend, which writes a unit and then a trailer that covers the whole block. Each
 * exported call that takes a file name opens the file anew, so calls share no state. Resources in
 * memory are single blocks of the C heap.
 */
#include "runtime/resource.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/descriptor.h"
#include "runtime/guard.h"
#include "runtime/library.h"
#include "runtime/memory.h"
#include "runtime/numeric.h"

const uint8_t szDefKey[8] = {0xff, 0x0f, 0xfe, 0xee, 0xaa, 0xaf, 0xf1, 0xff};
const ResourceTypeName ResTypes[4] = {
    {"DIALOG", RES_DIALOG}, {"IMAGE", RES_IMAGE}, {"TEXT", RES_TEXT}, {"STRINGTABLE", RES_STRINGTABLE}};

namespace {

constexpr int64_t kHeaderSize = 16;
constexpr int64_t kTrailerSize = 12;

uint32_t load_word(const uint8_t* bytes) { return load_unsigned(bytes, 4, ByteOrder::kHighFirst); }
// Keeps the low 32 bits only; extend refuses a block that is too long for them before it stores a
// length.
void store_word(uint8_t* bytes, int64_t value) {
  store_unsigned(bytes, 4, ByteOrder::kHighFirst, static_cast<uint32_t>(value));
}

// The units of a block, without its trailer.
struct Block {
  int64_t start;
  int64_t end;
};

struct Unit {
  ResourceKey key;
  uint32_t length;
  int64_t data_start;
};

// A file with resources. No length is believed unless the file has room for it.
class ResourceFile {
 public:
  // When the descriptor is bad or fstat fails, size_ stays -1. The handle then tests false, and
  // last_block finds nothing because it would read at a negative offset. That is why the reading
  // functions need no check of their own.
  explicit ResourceFile(int descriptor) : file_(descriptor) {
    struct stat status;
    if (file_ && fstat(descriptor, &status) == 0) size_ = status.st_size;
  }

  explicit operator bool() const { return size_ >= 0; }
  int64_t size() const { return size_; }

  // A short read counts as failure. The offset is negative when fewer bytes precede it than a
  // trailer needs.
  bool read(int64_t offset, void* bytes, int64_t count) const {
    return offset >= 0 && pread(file_.get(), bytes, count, offset) == count;
  }

  bool truncate(int64_t size) { return ftruncate(file_.get(), size) == 0; }

  // The block whose trailer ends at `offset`.
  std::optional<Block> block_before(int64_t offset) const {
    uint8_t trailer[kTrailerSize];
    const int64_t end = offset - kTrailerSize;
    if (!read(end, trailer, kTrailerSize) || std::memcmp(trailer, szDefKey, sizeof szDefKey) != 0) return std::nullopt;
    const int64_t length = load_word(trailer + sizeof szDefKey);
    // A block holds at least one unit header and cannot begin before the file does. With 5 data
    // bytes behind 100 bytes of content, the unit fills 100 to 121 and the trailer ends at 133:
    // end is 121, the length 21, the block {100, 121}. As a length is at least 16, each step back
    // moves towards the start of the file and the search ends.
    if (length < kHeaderSize || length > end) return std::nullopt;
    return Block{end - length, end};
  }

  std::optional<Block> last_block() const { return block_before(size_); }

  std::optional<Unit> first_unit(Block block) const {
    uint8_t header[kHeaderSize];
    if (!read(block.start, header, kHeaderSize)) return std::nullopt;
    const Unit unit{{load_word(header), load_word(header + 4)}, load_word(header + 8), block.start + kHeaderSize};
    // The sum is made in 64 bits, so a huge length cannot wrap round and pass. A unit that would
    // start at the block's end fails as well, which is how a walk through the units stops.
    return unit.data_start + unit.length <= block.end ? std::optional(unit) : std::nullopt;
  }

  // Adds a unit to the last block, which may be a new and empty one. A failure leaves the file as it was.
  bool extend(Block block, const UloResource& resource) {
    // The new unit starts where the old trailer stood, and a new trailer follows its data. Adding
    // 3 bytes to {100, 121} puts the header at 121, the data at 137 and the trailer at 140, with
    // length 40.
    const Block extended{block.start, block.end + kHeaderSize + resource.length};
    if (extended.end - extended.start > UINT32_MAX) return false;
    // Cleared because the fourth word of a unit header is zero and is not stored below.
    uint8_t header[kHeaderSize] = {};
    store_word(header, resource.type);
    store_word(header + 4, resource.id);
    store_word(header + 8, resource.length);
    if (write(block.end, header, kHeaderSize) && write(block.end + kHeaderSize, resource.data, resource.length) &&
        write_trailer(extended)) {
      return true;
    }
    // Cutting the file back to its old size is not enough, since the unit header has overwritten
    // the old trailer; that is written again. An empty block had no trailer to restore.
    if (truncate(size_) && block.end > block.start) write_trailer(block);
    return false;
  }

 private:
  bool write(int64_t offset, const void* bytes, int64_t count) {
    // Zero bytes succeed without a call, so a resource of length 0 may have null data.
    return count == 0 || pwrite(file_.get(), bytes, count, offset) == count;
  }

  bool write_trailer(Block block) {
    uint8_t trailer[kTrailerSize];
    std::memcpy(trailer, szDefKey, sizeof szDefKey);
    store_word(trailer + sizeof szDefKey, block.end - block.start);
    return write(block.end, trailer, kTrailerSize);
  }

  OwnedDescriptor file_;
  int64_t size_ = -1;
};

int open_for_update(const char* name, int flags = 0) { return open(name, O_RDWR | O_CLOEXEC | flags, 0666); }

std::vector<ResourceKey> matching_keys(const ResourceFile& file, Block rest, uint32_t type, uint32_t id) {
  std::vector<ResourceKey> keys;
  while (const auto unit = file.first_unit(rest)) {
    if ((type == RES_ANY || type == unit->key.type) && (id == RES_ANY || id == unit->key.id)) keys.push_back(unit->key);
    // Each step passes at least a header, so the walk ends even when units have no data.
    rest.start = unit->data_start + unit->length;
  }
  return keys;
}

// A resource laid out in memory of sizeof(UloResource) + length bytes, or null: its data follow the record.
OwnedResource laid_out_resource(void* memory, uint32_t type, uint32_t id, uint32_t length) {
  OwnedResource resource(static_cast<UloResource*>(memory));
  // The data pointer leads just past the record, so freeing the record frees the data with it.
  if (resource) *resource = {type, id, length, reinterpret_cast<uint8_t*>(resource.get() + 1)};
  return resource;
}

// A resource whose data the caller fills in whole, and so is not cleared first.
OwnedResource make_unfilled_resource(uint32_t type, uint32_t id, uint32_t length) {
  return laid_out_resource(std::malloc(sizeof(UloResource) + length), type, id, length);
}

}  // namespace

OwnedResource make_resource(uint32_t type, uint32_t id, uint32_t length) {
  return laid_out_resource(memalloc(sizeof(UloResource) + length), type, id, length);
}

UloResource* uloCreateResource(uint32_t type, uint32_t id) {
  OwnedResource resource = make_resource(type, id, 0);
  // With length 0 the pointer would lead past the end of the allocation, so it is cleared.
  if (resource) resource->data = nullptr;
  return resource.release();
}

int uloFreeResource(UloResource* resource) {
  // Frees one heap block. Data that a caller attached to a resource from uloCreateResource is not
  // part of it and stays the caller's.
  std::free(resource);
  return 0;
}

UloResource* uloLoadResource(const char* name, uint32_t type, uint32_t id) {
  const ResourceFile file(uloPathOpen(name, O_RDONLY));
  // Goes from the newest block to the oldest, so a later resource hides an earlier one with the
  // same key.
  for (auto block = file.last_block(); block; block = file.block_before(block->start)) {
    const auto unit = file.first_unit(*block);
    // A damaged unit ends the search; older blocks are not tried.
    if (!unit) return nullptr;
    if (unit->key.type != type || unit->key.id != id) continue;
    OwnedResource resource = make_unfilled_resource(type, id, unit->length);
    return resource && file.read(unit->data_start, resource->data, unit->length) ? resource.release() : nullptr;
  }
  return nullptr;
}

int uloAddResource(const char* name, const UloResource* resource) {
  ResourceFile file(open_for_update(name, O_CREAT));
  // An empty block at the end of the file makes extend write a trailer that covers this unit
  // alone.
  return file && file.extend({file.size(), file.size()}, *resource) ? 0 : 1;
}

int uloWriteResource(const char* name, const UloResource* resource) {
  ResourceFile file(open_for_update(name));
  // Without O_CREAT a missing file is a failure. A file that has no block yet gets a new one, as
  // in uloAddResource.
  return file && file.extend(file.last_block().value_or(Block{file.size(), file.size()}), *resource) ? 0 : 1;
}

int uloRemoveResources(const char* name) {
  ResourceFile file(open_for_update(name));
  if (!file) return 1;
  const auto block = file.last_block();
  // Having no block to remove counts as success.
  return !block || file.truncate(block->start) ? 0 : 1;
}

ResourceKey* uloListResource(const char* name, uint32_t type, uint32_t id) {
  const ResourceFile file(uloPathOpen(name, O_RDONLY));
  const auto block = file.last_block();
  if (!block) return nullptr;
  const auto keys = memory_guard(std::vector<ResourceKey>(), [&] { return matching_keys(file, *block, type, id); });
  if (keys.empty()) return nullptr;
  // The extra element is the zero pair that ends the list. Only the keys are copied, so it relies
  // on memalloc handing out cleared memory.
  const auto list = static_cast<ResourceKey*>(memalloc((keys.size() + 1) * sizeof(ResourceKey)));
  if (list) std::copy(keys.begin(), keys.end(), list);
  return list;
}

void uloFreeResList(ResourceKey* list) { std::free(list); }

uint32_t String2ResType(const char* name) {
  for (const ResourceTypeName& known : ResTypes) {
    // The match is exact, case included: "TEXT" gives RES_TEXT, "text" gives 0.
    if (std::strcmp(known.name, name) == 0) return known.type;
  }
  return 0;
}

const char* ResType2String(uint32_t type) {
  for (const ResourceTypeName& known : ResTypes) {
    if (known.type == type) return known.name;
  }
  return "** Invalid Type **";
}
