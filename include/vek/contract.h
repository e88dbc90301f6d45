// What the headers of this folder share. They describe records and calls that cross a library boundary, so they are
// C, of C11 for static_assert. Numbers are in native byte order. Where pointers have four bytes every field lies at its
// documented offset; with wider pointers the pointer fields widen and the order stays.
#ifndef VEK_CONTRACT_H
#define VEK_CONTRACT_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

// Marks a function that one library offers to another.
#ifdef __cplusplus
#define VEK_API extern "C" __attribute__((visibility("default")))
#else
#define VEK_API __attribute__((visibility("default")))
#endif

// Hold the documented layout of a record where pointers have four bytes.
#define VEK_OFFSET(record, field, offset) \
  static_assert(sizeof(void*) != 4 || offsetof(record, field) == (offset), "offset of " #record "." #field)
#define VEK_SIZE(record, size) static_assert(sizeof(void*) != 4 || sizeof(record) == (size), "size of " #record)

// The bytes of a buffer that receives a path, its NUL included.
enum { VEK_PATH_SIZE = 260 };

#endif
