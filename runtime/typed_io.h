// Numbers and records in binary files. A file is packed and has a byte order of its own (uloSetDataFormat); memory has
// the native order and natural alignment.
//
// A descriptor spells out a record as items, each an optional count and a letter of either case: C bytes, S 16-bit and
// L 32-bit integers, F floats, D doubles. "{...}" aligns a nested record, and "[...]" is in memory but not in the file.
// When reading, "(...|...)" skips a union in memory and P is ignored.
#pragma once

#include <cstdint>

#include "runtime/export.h"
#include "runtime/file.h"

// Answer `count` when all values were read, else 0.
VEK_EXPORT int32_t uloReadShort(UloFile* file, void* values, uint32_t count);
VEK_EXPORT int32_t uloReadLong(UloFile* file, void* values, uint32_t count);
VEK_EXPORT int32_t uloReadFloat(UloFile* file, void* values, uint32_t count);
VEK_EXPORT int32_t uloReadDouble(UloFile* file, void* values, uint32_t count);

// Answer `count` when all values were written, else 0 or -1.
VEK_EXPORT int32_t uloWriteShort(UloFile* file, const void* values, uint32_t count);
VEK_EXPORT int32_t uloWriteLong(UloFile* file, const void* values, uint32_t count);
VEK_EXPORT int32_t uloWriteFloat(UloFile* file, const void* values, uint32_t count);
VEK_EXPORT int32_t uloWriteDouble(UloFile* file, const void* values, uint32_t count);

// Move an array of records. Answer `count`; 0 for a short transfer or a bad descriptor; -1 for a failing file.
VEK_EXPORT int32_t uloReadStruct(UloFile* file, const char* descriptor, void* records, uint32_t count);
VEK_EXPORT int32_t uloWriteStruct(UloFile* file, const char* descriptor, const void* records, uint32_t count);

// The alignment of a descriptor's record, or of the group or union that opens at `descriptor`.
VEK_EXPORT int GetPadWidth(const char* descriptor);

// Stores the size of the widest branch of the union that opens at `descriptor`, and answers where it closes.
VEK_EXPORT const char* GetUnionSize(const char* descriptor, uint32_t* size);

// Store the `count` low bytes of a value, least or most significant first.
VEK_EXPORT void uloNativeToLE(uint8_t* out, uint32_t value, int count);
VEK_EXPORT void uloNativeToBE(uint8_t* out, uint32_t value, int count);
