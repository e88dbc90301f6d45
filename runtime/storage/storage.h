// Compound documents (see format.h) behind ordinary file handles. A storage is a folder of streams and further
// storages; a stream is read or written with uloRead, uloWrite and uloSeek. A document is either opened for reading or
// created for writing, on a file handle that stays the caller's and must stay open as long as any handle into the
// document does. Names match without regard to case.
#pragma once

#include <cstdint>

#include "runtime/export.h"
#include "runtime/file.h"
#include "runtime/memory.h"

// Opens the root of the document in a plain file, whatever the name, or the named entry of a storage. Null on failure.
VEK_EXPORT UloFile* uloOpenStorage(UloFile* source, const char* name);
VEK_EXPORT UloFile* uloOpenStream(UloFile* storage, const char* name);

// Without a parent, begins a document in `file`; with one, adds a storage to it. A name has 1 to 31 characters and is
// the only one of its spelling in its storage. Null on failure.
VEK_EXPORT UloFile* uloCreateStorage(UloFile* file, UloFile* parent, const char* name);
VEK_EXPORT UloFile* uloCreateStream(UloFile* storage, const char* name);

// Answer 0, or -1 when something was not written. Closing a created root completes the document, so its streams must
// have been closed before.
VEK_EXPORT int uloCloseStream(UloFile* stream);
VEK_EXPORT int uloCloseStorage(UloFile* storage);

// ---- Below a stream handle. It is served by docIOProc, whose instance holds a second handle, the stream's record.

VEK_EXPORT intptr_t docIOProc(intptr_t instance, int message, intptr_t first, intptr_t second);

// An instance for docIOProc, or null.
VEK_EXPORT MemoryHandle docMakeInstance(UloFile* record);

// Frees an instance and its record without writing anything, and clears the pointer to it.
VEK_EXPORT void docFreeStream(MemoryHandle* instance);

// Answers the bytes delivered, which are fewer than the stream has left when the document is damaged.
VEK_EXPORT int32_t docRead(UloFile* record, void* buffer, int32_t count);

// Answers `count`, or 0 on failure.
VEK_EXPORT int32_t docWrite(UloFile* record, const void* buffer, int32_t count);

// Answers the new position, which stays inside the stream. Unlike elsewhere, a positive offset from SEEK_END goes back.
VEK_EXPORT int64_t docSeek(UloFile* record, int64_t offset, int whence);

// Writes the rest of a created stream, which takes no more bytes afterwards. Answers 1, or -1 on failure.
VEK_EXPORT int docFlush(UloFile* record);

// Flushes and frees a record. Answers 1, or -1 on failure and for a record that is no stream's.
VEK_EXPORT int docClose(UloFile* record);

// Move the bytes that a created stream holds back into new sectors, or into the mini stream, which also
// ends the stream. Each does nothing for a stream whose size calls for the other. Answer the bytes written.
VEK_EXPORT int32_t uloDocWriteToFAT(UloFile* record);
VEK_EXPORT int32_t uloDocWriteToMiniFAT(UloFile* record);

// Hangs a directory entry into the tree of a created storage. Answers 1, or 0 when its name is there already.
VEK_EXPORT int uloLinkDirEntry(uint32_t index, UloFile* parent);

// With `fresh` set, gives a document that has no entries yet the header of an empty one.
VEK_EXPORT void uloInitHeader(UloFile* storage, int fresh);
