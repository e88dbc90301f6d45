// The handles of storages and streams, and the procedure that serves a stream handle.
#include <algorithm>

#include "runtime/storage/document.h"
#include "runtime/storage/storage.h"

namespace {

// Another handle's bytes, without its data format and without the right to close it.
class BorrowedMedium final : public Medium {
 public:
  explicit BorrowedMedium(Medium& lender) : lender_(lender) {}

  int32_t read(uint8_t* bytes, int32_t count) override { return lender_.read(bytes, count); }
  int32_t write(const uint8_t* bytes, int32_t count) override { return lender_.write(bytes, count); }
  int64_t seek(int64_t offset, int whence) override { return lender_.seek(offset, whence); }
  bool commit() override { return lender_.commit(); }
  // Closing a document's file ends here and does not reach the lender, so the caller's handle
  // stays open.
  int close() override { return 0; }

 private:
  Medium& lender_;
};

UloFile*& record_in(MemoryHandle instance) { return *lock_as<UloFile*>(instance); }

int close_instance(MemoryHandle instance) {
  // Frees the instance only after docClose has taken the record from it and the answer is settled.
  const OwnedHandle owned(instance);
  return docClose(record_in(instance));
}

}  // namespace

std::shared_ptr<Document> Document::over(UloFile* plain_file) {
  auto document = std::make_shared<Document>();
  document->file.reset(make_file([&] { return std::make_unique<BorrowedMedium>(*record_of(plain_file).medium); }));
  return document->file ? document : nullptr;
}

// The first clamp keeps the sums below from overflowing, the last keeps the position between 0 and
// size. With size 100 and position 40, an offset of -70 from SEEK_CUR gives -30 and ends at 0,
// while 10 from SEEK_END gives 90. An unknown whence answers -1 and leaves the position alone.
int64_t EntryRecord::seek(int64_t offset, int whence) {
  offset = std::clamp(offset, -size, size);
  switch (whence) {
    case SEEK_SET: break;
    case SEEK_CUR: offset += position; break;
    case SEEK_END: offset = size - offset; break;
    default: return -1;
  }
  return position = std::clamp<int64_t>(offset, 0, size);
}

int EntryRecord::close() {
  if (!created) return 0;
  if (is_stream) return finish_stream(*this) ? 0 : -1;
  // Entry 0 is the root, whose closing writes the directory and the tables. Another storage has
  // nothing to write here and answers 0.
  return index != 0 || finish_document(*document) ? 0 : -1;
}

EntryRecord* entry_of(UloFile* handle) {
  return handle ? dynamic_cast<EntryRecord*>(record_of(handle).medium.get()) : nullptr;
}

EntryRecord* storage_of(UloFile* handle) {
  EntryRecord* entry = entry_of(handle);
  return entry && !entry->is_stream ? entry : nullptr;
}

OwnedFile make_entry(std::shared_ptr<Document> document, bool is_stream) {
  if (!document) return nullptr;
  auto entry = std::make_unique<EntryRecord>();
  entry->document = std::move(document);
  entry->is_stream = is_stream;
  OwnedFile handle(make_file([&] { return std::move(entry); }));
  // Set on the file as well, since uloOpenStorage looks there to refuse a stream before it asks
  // for an entry.
  if (handle) record_of(handle.get()).is_stream = is_stream;
  return handle;
}

UloFile* serve_stream(OwnedFile record, int32_t mode) {
  OwnedHandle instance(record ? docMakeInstance(record.get()) : nullptr);
  if (!instance) return nullptr;
  UloIOInfo info = {};
  info.procedure = docIOProc;
  info.open_argument = reinterpret_cast<intptr_t>(instance.get());
  UloFile* stream = uloOpen(nullptr, &info, mode);
  if (!stream) return nullptr;
  record_of(stream).is_stream = true;
  // Only now do both belong to the open stream, which gives them up through ULOIO_CLOSE. After a
  // failure above, their owners here still release them.
  record.release();
  instance.release();
  return stream;
}

int uloCloseStream(UloFile* stream) { return uloClose(stream); }
int uloCloseStorage(UloFile* storage) { return uloClose(storage); }

MemoryHandle docMakeInstance(UloFile* record) {
  const MemoryHandle instance = GlobalAlloc(VEK_MEMORY_FLAGS, sizeof record);
  if (instance) record_in(instance) = record;
  return instance;
}

void docFreeStream(MemoryHandle* instance) {
  if (!*instance) return;
  // Neither docFlush nor the entry's close writes anything for an entry that is not marked as
  // created.
  if (EntryRecord* entry = entry_of(record_in(*instance))) entry->created = false;
  close_instance(std::exchange(*instance, nullptr));
}

int32_t docRead(UloFile* record, void* buffer, int32_t count) {
  return entry_of(record) ? uloRead(record, buffer, count) : 0;
}

int32_t docWrite(UloFile* record, const void* buffer, int32_t count) {
  return entry_of(record) ? uloWrite(record, buffer, count) : 0;
}

int64_t docSeek(UloFile* record, int64_t offset, int whence) {
  return entry_of(record) ? uloSeek(record, offset, whence) : -1;
}

int docFlush(UloFile* record) {
  EntryRecord* entry = entry_of(record);
  // A stream opened for reading has nothing to write and answers 1. Flushing a created one again
  // writes nothing and only tells whether the document is still writable.
  return entry && entry->is_stream && (!entry->created || finish_stream(*entry)) ? 1 : -1;
}

int docClose(UloFile* record) {
  // The record is closed after the flush, whose answer is thus kept; a created stream is already
  // finished by then.
  const OwnedFile owned(record);
  return docFlush(record);
}

intptr_t docIOProc(intptr_t instance, int message, intptr_t first, intptr_t second) {
  if (message == ULOIO_OPEN) return instance;
  const auto handle = reinterpret_cast<MemoryHandle>(instance);
  if (!handle) return -1;
  const auto address = reinterpret_cast<void*>(first);
  const auto number = static_cast<int32_t>(second);
  switch (message) {
    case ULOIO_READ: return docRead(record_in(handle), address, number);
    case ULOIO_WRITE: return docWrite(record_in(handle), address, number);
    // Here the first argument is the address of a 32-bit offset, and the second is the whence.
    case ULOIO_SEEK: return docSeek(record_in(handle), *static_cast<int32_t*>(address), number);
    case ULOIO_CLOSE: return close_instance(handle);
    default: return -1;
  }
}
