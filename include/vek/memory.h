// Memory handles, the form in which a host and the filter hand each other blocks of memory. A handle is the address of
// one block of the C heap that begins with a GlobalHeader. The data follows at the next multiple of eight, and once the
// handle has been locked the byte just before the data repeats `data_offset`.
#ifndef VEK_MEMORY_H
#define VEK_MEMORY_H

#include <vek/contract.h>

typedef struct GlobalHeader {
  uint32_t size;   // as requested
  uint32_t flags;  // stored only
  uint32_t lock;   // always 0: locks are not counted
  uint8_t* data;
  uint8_t data_offset;  // from the handle to the data
  uint8_t reserved[3];
} GlobalHeader;

typedef GlobalHeader* MemoryHandle;

// The flags that the filter allocates with: movable and zero-filled.
enum { VEK_MEMORY_FLAGS = 0x42 };

VEK_OFFSET(GlobalHeader, flags, 4);
VEK_OFFSET(GlobalHeader, lock, 8);
VEK_OFFSET(GlobalHeader, data, 12);
VEK_OFFSET(GlobalHeader, data_offset, 16);
VEK_SIZE(GlobalHeader, 20);

#endif
