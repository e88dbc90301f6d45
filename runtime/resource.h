// Resources: typed, numbered blocks of bytes behind the normal content of a file. The filter library carries its
// built-in files in this way. Each block ends with a marker and its length, so it is found from the end of the file
// without knowing what precedes it. All numbers are big-endian:
//
//   block = unit... szDefKey length_of_units      unit = type id length 0 data
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "runtime/export.h"

enum ResourceType : uint32_t {
  RES_DIALOG = 1,
  RES_IMAGE = 2,  // also the type of the built-in files
  RES_STRINGTABLE = 3,
  RES_TEXT = 4,
};

// Matches every type or id in uloListResource.
constexpr uint32_t RES_ANY = 0xFFFFFFFF;

// A resource in memory. In a loaded one the data follows in the same block.
struct UloResource {
  uint32_t type;
  uint32_t id;
  uint32_t length;
  uint8_t* data;

  std::span<const uint8_t> bytes() const { return {data, length}; }
};

struct ResourceKey {
  uint32_t type;
  uint32_t id;
};

struct ResourceTypeName {
  const char* name;
  uint32_t type;
};

// The marker behind each block, and the names of the types.
VEK_EXPORT const uint8_t szDefKey[8];
VEK_EXPORT const ResourceTypeName ResTypes[4];

// Loads the resource that was appended last under this type and id; null when it is missing or damaged. The file is
// looked for along the library search list.
VEK_EXPORT UloResource* uloLoadResource(const char* file, uint32_t type, uint32_t id);

// A resource without data, or null.
VEK_EXPORT UloResource* uloCreateResource(uint32_t type, uint32_t id);
VEK_EXPORT int uloFreeResource(UloResource* resource);

// Appends a resource as a block of its own, creating the file if need be. Answers 0, or 1 on failure.
VEK_EXPORT int uloAddResource(const char* file, const UloResource* resource);

// Adds a resource to the last block of an existing file. Answers 0, or 1 on failure. uloListResource sees every unit of
// that block; uloLoadResource sees only the first.
VEK_EXPORT int uloWriteResource(const char* file, const UloResource* resource);

// The matching resources of the last block, in file order and ended by a zero pair; null when there are none.
VEK_EXPORT ResourceKey* uloListResource(const char* file, uint32_t type, uint32_t id);
VEK_EXPORT void uloFreeResList(ResourceKey* list);

// Cuts the last block, if there is one, off a file. Answers 0, or 1 on failure.
VEK_EXPORT int uloRemoveResources(const char* file);

// Convert between types and their names. An unknown name is type 0.
VEK_EXPORT uint32_t String2ResType(const char* name);
VEK_EXPORT const char* ResType2String(uint32_t type);

struct FreeResource {
  void operator()(UloResource* resource) const { uloFreeResource(resource); }
};
using OwnedResource = std::unique_ptr<UloResource, FreeResource>;

// A resource with `length` zero bytes in the same block, or null.
OwnedResource make_resource(uint32_t type, uint32_t id, uint32_t length);
