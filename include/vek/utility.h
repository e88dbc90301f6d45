// libqv_ut, the host's utility library. The filter links against it to learn two options that hold for the whole
// process. Set them between imports, not during one.
#ifndef VEK_UTILITY_H
#define VEK_UTILITY_H

#include <vek/contract.h>

enum {
  UTOPT_DISABLE_DCT = 0x42B5F,   // a uint32_t; not 0: the DCT filters are refused
  UTOPT_TEMP_DIRECTORY = 338487  // a UTDirectoryOption
};

// The number of the only option set.
enum { UT_GLOBAL_OPTION_SET = 1 };

typedef struct UTDirectoryOption {
  uint8_t reserved[8];
  char path[256];
} UTDirectoryOption;

VEK_OFFSET(UTDirectoryOption, path, 8);
VEK_SIZE(UTDirectoryOption, 264);

typedef struct UTOptionSet UTOptionSet;

// Copies an option into `value`, which has `*size` bytes, and stores the bytes used. Answers 0 when it did.
VEK_API int32_t UTGetGlobalOption(uint32_t option, void* value, uint32_t* size);

// The option set with this number, or null.
VEK_API UTOptionSet* UTGetGlobalOptionSet(int32_t number);

// As UTGetGlobalOption for the options of a set, but answers 1 when it copied the option and 0 when not.
VEK_API int32_t UTGetOption(UTOptionSet* set, uint32_t option, void* value, uint32_t* size);

// A zero-filled block that is released with free, or null.
VEK_API void* UTGlobalAllocFunction(uint32_t size);

// Sets UTOPT_DISABLE_DCT.
VEK_API void UTSetRefuseJpeg(uint32_t refuse);

// Sets UTOPT_TEMP_DIRECTORY; null or empty unsets it. Answers 0, or -1 for a path that does not fit.
VEK_API int32_t UTSetTempDirectory(const char* path);

#endif
