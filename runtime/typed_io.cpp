#include "runtime/typed_io.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/file_record.h"
#include "runtime/numeric.h"
#include "runtime/text.h"

namespace {

constexpr double kFixedOne = 65536.0;

// The size and alignment of a descriptor letter's values; 0 for any other character.
constexpr size_t width_of(char letter) {
  switch (to_upper(letter)) {
    case 'C': return 1;
    case 'S': return 2;
    case 'L':
    case 'F': return 4;
    case 'D': return 8;
    default: return 0;
  }
}

// Converts one value between the file's order and the native one; the step is the same both ways.
void reorder(const UloIO& io, uint8_t* value, size_t width) {
  if ((io.byte_order == ULO_BIG_ENDIAN) != (std::endian::native == std::endian::big))
    std::reverse(value, value + width);
}

bool is_fixed(const UloIO& io, char letter) { return letter == 'F' && io.float_format == ULO_FLOAT_FIXED; }

// Rewrites a value in place; it need not be aligned.
template <class From, class Convert>
void convert(uint8_t* value, Convert conversion) {
  From from;
  std::memcpy(&from, value, sizeof from);
  const auto to = conversion(from);
  std::memcpy(value, &to, sizeof to);
}

// Both answer `count`, 0 for a short transfer, or -1.
int32_t read_values(UloFile* file, char letter, void* values, uint32_t count) {
  const size_t width = width_of(letter);
  if (count == 0 || count > INT32_MAX / width) return 0;
  const auto bytes = static_cast<uint8_t*>(values);
  const auto size = static_cast<int32_t>(count * width);
  if (const int32_t got = uloRead(file, bytes, size); got != size) return std::min(got, 0);
  const UloIO& io = record_of(file);
  for (uint8_t* value = bytes; value < bytes + size; value += width) {
    reorder(io, value, width);
    if (is_fixed(io, letter))
      convert<int32_t>(value, [](int32_t fixed) { return static_cast<float>(fixed / kFixedOne); });
  }
  return static_cast<int32_t>(count);
}

int32_t write_values(UloFile* file, char letter, const void* values, uint32_t count) {
  if (!file || count > INT32_MAX) return 0;
  const UloIO& io = record_of(file);
  const size_t width = width_of(letter);
  for (size_t i = 0; i < count; ++i) {
    uint8_t value[sizeof(double)];
    std::memcpy(value, static_cast<const uint8_t*>(values) + i * width, width);
    if (is_fixed(io, letter)) convert<float>(value, [](float real) { return saturate<int32_t>(real * kFixedOne); });
    reorder(io, value, width);
    const int32_t written = uloWrite(file, value, static_cast<int32_t>(width));
    if (written != static_cast<int32_t>(width)) return std::min(written, 0);
  }
  return static_cast<int32_t>(count);
}

struct Item {
  uint32_t count;
  char letter;  // in upper case; NUL at the end of the descriptor
};

// Steps behind the item at `cursor`, but never behind the end.
Item next_item(const char*& cursor) {
  uint32_t count = is_digit(*cursor) ? 0 : 1;
  for (; is_digit(*cursor); ++cursor) count = saturate<uint32_t>(uint64_t{count} * 10 + digit_value(*cursor));
  return {count, *cursor ? to_upper(*cursor++) : '\0'};
}

constexpr bool opens_group(char c) { return c == '{' || c == '('; }

// The alignment of the items from `cursor` to the end of the group that they are in.
size_t pad_width(const char* cursor) {
  size_t width = 1;
  for (int depth = 0; *cursor && depth >= 0; ++cursor) {
    depth += opens_group(*cursor) - (*cursor == '}' || *cursor == ')');
    width = std::max(width, width_of(*cursor));
  }
  return width;
}

// Measures the union whose first branch is at `cursor`, and stops on its closing bracket.
size_t union_size(const char*& cursor) {
  size_t widest = 0;
  for (size_t branch = 0; *cursor && *cursor != ')'; widest = std::max(widest, branch)) {
    const auto [count, letter] = next_item(cursor);
    if (const size_t width = width_of(letter)) branch = round_up(branch, width) + count * width;
    if (letter == '|') branch = 0;
    if (opens_group(letter)) branch = round_up(branch, pad_width(cursor));
    if (letter == '(') {
      branch += union_size(cursor);
      if (*cursor) ++cursor;
    }
  }
  return widest;
}

// Moves records between a file and memory. Memory is only read when writing.
class RecordWalk {
 public:
  RecordWalk(UloFile* file, const void* records, bool reading)
      : file_(file), memory_(static_cast<uint8_t*>(const_cast<void*>(records))), reading_(reading) {}

  int32_t run(const char* descriptor, uint32_t count) {
    if (count > INT32_MAX) return 0;
    for (uint32_t record = 0; record < count; ++record) {
      for (const char* cursor = descriptor; *cursor;) {
        if (const int32_t result = step(cursor); result < 1) return result;
      }
      align(pad_width(descriptor));
    }
    return malformed_ ? 0 : static_cast<int32_t>(count);
  }

 private:
  int32_t step(const char*& cursor) {
    const Item item = next_item(cursor);
    if (width_of(item.letter)) return transfer(item);
    switch (item.letter) {
      case '{': align(pad_width(cursor)); break;
      case '[': in_file_ = false; break;
      case ']': in_file_ = true; break;
      case '}':
      case '|': break;
      case '(':
        if (reading_) skip_union(cursor);
        [[fallthrough]];
      case ')':
      case 'P': malformed_ |= !reading_; break;
      default: malformed_ = true;
    }
    return 1;
  }

  void skip_union(const char*& cursor) {
    align(pad_width(cursor));
    offset_ += union_size(cursor);
  }

  int32_t transfer(Item item) {
    const size_t width = width_of(item.letter);
    // The byte that aligns a 16-bit value is left as it is.
    if (item.letter == 'S') offset_ = round_up(offset_, width);
    align(width);
    uint8_t* values = memory_ + offset_;
    offset_ += item.count * width;
    if (!in_file_) return 1;
    return reading_ ? read_values(file_, item.letter, values, item.count)
                    : write_values(file_, item.letter, values, item.count);
  }

  void align(size_t width) {
    const size_t aligned = round_up(offset_, width);
    if (reading_) std::fill(memory_ + offset_, memory_ + aligned, 0);
    offset_ = aligned;
  }

  UloFile* file_;
  uint8_t* memory_;
  bool reading_;
  size_t offset_ = 0;
  bool in_file_ = true;
  bool malformed_ = false;
};

int32_t read_all_or_none(UloFile* file, char letter, void* values, uint32_t count) {
  return std::max(read_values(file, letter, values, count), 0);
}

}  // namespace

int32_t uloReadShort(UloFile* file, void* values, uint32_t count) { return read_all_or_none(file, 'S', values, count); }
int32_t uloReadLong(UloFile* file, void* values, uint32_t count) { return read_all_or_none(file, 'L', values, count); }
int32_t uloReadFloat(UloFile* file, void* values, uint32_t count) { return read_all_or_none(file, 'F', values, count); }
int32_t uloReadDouble(UloFile* file, void* values, uint32_t count) {
  return read_all_or_none(file, 'D', values, count);
}

int32_t uloWriteShort(UloFile* file, const void* values, uint32_t count) {
  return write_values(file, 'S', values, count);
}
int32_t uloWriteLong(UloFile* file, const void* values, uint32_t count) {
  return write_values(file, 'L', values, count);
}
int32_t uloWriteFloat(UloFile* file, const void* values, uint32_t count) {
  return write_values(file, 'F', values, count);
}
int32_t uloWriteDouble(UloFile* file, const void* values, uint32_t count) {
  return write_values(file, 'D', values, count);
}

int32_t uloReadStruct(UloFile* file, const char* descriptor, void* records, uint32_t count) {
  return RecordWalk(file, records, true).run(descriptor, count);
}

int32_t uloWriteStruct(UloFile* file, const char* descriptor, const void* records, uint32_t count) {
  return RecordWalk(file, records, false).run(descriptor, count);
}

int GetPadWidth(const char* descriptor) { return static_cast<int>(pad_width(descriptor + opens_group(*descriptor))); }

const char* GetUnionSize(const char* descriptor, uint32_t* size) {
  const char* cursor = descriptor + (*descriptor == '(');
  *size = saturate<uint32_t>(union_size(cursor));
  return cursor;
}

void uloNativeToLE(uint8_t* out, uint32_t value, int count) { store_unsigned(out, count, ByteOrder::kLowFirst, value); }
void uloNativeToBE(uint8_t* out, uint32_t value, int count) {
  store_unsigned(out, count, ByteOrder::kHighFirst, value);
}
