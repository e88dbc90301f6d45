/*
 * Answers a host's question about an input ahead of an import, and stores single facts in the
 * host's record. GetFileInfo opens the input by name, through the host's procedure or from memory,
 * clears the record and passes both to iGetFileInfo, which adds nothing. InfoPut finds a key's
 * place and range in kFields and writes no further than the size stated in the record's first
 * word.
 */
#include "filter/file_information.h"

#include <cstring>
#include <iterator>

#include "runtime/memory.h"
#include "runtime/text.h"

namespace {

enum class Range { kPositiveReal, kPositiveInteger, kFlag };

struct Field {
  size_t offset;
  Range range;

  size_t size() const { return range == Range::kPositiveReal ? sizeof(double) : sizeof(int32_t); }
};

// By key, from 1.
constexpr Field kFields[] = {
    {offsetof(FileInfoRecord, key1), Range::kPositiveReal},
    {offsetof(FileInfoRecord, key2), Range::kPositiveReal},
    {offsetof(FileInfoRecord, key3), Range::kPositiveInteger},
    {offsetof(FileInfoRecord, key4), Range::kPositiveInteger},
    {offsetof(FileInfoRecord, key5), Range::kPositiveInteger},
    {offsetof(FileInfoRecord, key6), Range::kPositiveInteger},
    {offsetof(FileInfoRecord, key7), Range::kPositiveInteger},
    {offsetof(FileInfoRecord, key8), Range::kFlag},
    {offsetof(FileInfoRecord, key9), Range::kPositiveInteger},
};

// A host's record may be shorter than a FileInfoRecord, so it is only ever touched as bytes.
template <class T>
T load(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// A null record or a negative size counts as 0, so a size of -1 cannot turn into a huge unsigned
// one.
size_t record_size(const FileInfoRecord* record) { return record ? std::max(load<int32_t>(record), 0) : 0; }

// Zero is refused for everything but a flag, and a NaN fails the comparison too.
bool is_in_range(Range range, const void* value) {
  if (range == Range::kPositiveReal) return load<double>(value) > 0;
  const int32_t integer = load<int32_t>(value);
  return range == Range::kFlag ? integer == 0 || integer == 1 : integer >= 1;
}

}  // namespace

int32_t GetFileInfo(const char* name, FileInfoRecord* record, intptr_t source, UloIOProc io_proc) {
  // `source` is a memory handle only when there is neither a procedure nor a name; with a
  // procedure it is that procedure's open argument.
  const MemoryHandle memory =
      !io_proc && text_or_empty(name).empty() ? reinterpret_cast<MemoryHandle>(source) : nullptr;
  uint8_t* data = lock_as<uint8_t>(memory);
  UloIOInfo info{};
  if (io_proc) {
    info.open_argument = source;
    info.procedure = io_proc;
  } else if (memory) {
    info.data = &data;
    info.size = GlobalSize(memory);
  }
  const OwnedFile file(uloOpen(name ? name : "", io_proc || memory ? &info : nullptr, ULO_READ));

  // The size word itself survives: a size of 12 clears bytes 4 to 11, and a size of 4 or less
  // clears nothing.
  if (const size_t size = record_size(record); size > sizeof(int32_t)) {
    std::memset(reinterpret_cast<uint8_t*>(record) + sizeof(int32_t), 0, size - sizeof(int32_t));
  }
  int32_t scratch = 0;
  const int32_t result = iGetFileInfo(file.get(), record, &scratch);
  if (memory) GlobalUnlock(memory);
  return result;
}

int32_t iGetFileInfo(UloFile*, FileInfoRecord*, int32_t*) { return 0; }

int32_t InfoPut(FileInfoRecord* record, int32_t key, const void* value) {
  if (key < 1 || key > std::ssize(kFields)) return VEK_INFO_BAD_KEY;
  const Field& field = kFields[key - 1];
  if (!is_in_range(field.range, value)) return VEK_INFO_BAD_VALUE;
  // A null record has size 0 and therefore ends here as well.
  if (record_size(record) < field.offset + field.size()) return VEK_INFO_BAD_KEY;

  auto* bytes = reinterpret_cast<uint8_t*>(record);
  std::memcpy(bytes + field.offset, value, field.size());
  // A shorter record keeps the value but gets no presence bit, as that word may lie beyond its
  // end. Key 8 sets bit 7, which is 0x80.
  if (record_size(record) >= VEK_FILE_INFO_SIZE) {
    uint8_t* present = bytes + offsetof(FileInfoRecord, present);
    const uint32_t bits = load<uint32_t>(present) | 1u << (key - 1);
    std::memcpy(present, &bits, sizeof bits);
  }
  return 0;
}
