#include "interp/binary_writer.h"

#include <algorithm>
#include <new>

#include "interp/binary_tokens.h"
#include "interp/dictionary.h"
#include "interp/object_utilities.h"
#include "interp/sequence_elements.h"
#include "runtime/numeric.h"

namespace {

// From this size of the two areas on, a sequence gets the long header.
constexpr size_t kLongSequence = 32751;

constexpr size_t kMaxAreaSize = kMaxElementsWalked * kElementSize;

using Area = std::vector<uint8_t>;

// Write and read the fields. The machine's reals are IEEE, so all four formats write the same bits.
void psbos_put16(ByteOrder order, uint32_t value, uint8_t* field) { store_unsigned(field, 2, order, value); }
void psbos_put32(ByteOrder order, uint32_t value, uint8_t* field) { store_unsigned(field, 4, order, value); }
void psbos_putreal(ByteOrder order, float value, uint8_t* field) {
  psbos_put32(order, std::bit_cast<uint32_t>(value), field);
}
uint32_t psbos_get32(ByteOrder order, const uint8_t* field) { return load_unsigned(field, 4, order); }

// Appends zeros to an area.
int psbos_grow(Area* area, size_t count) {
  if (area->size() + count > kMaxAreaSize) return fail(PSERR_LIMITCHECK);
  poll_bytes(count);
  try {
    area->resize(area->size() + count);
  } catch (const std::bad_alloc&) {
    return fail(PSERR_SYSMEM);
  }
  return 0;
}

ElementType element_type(const PSObject& object) {
  switch (object.type) {
    case PSTYPE_INTEGER: return kIntegerElement;
    case PSTYPE_REAL: return kRealElement;
    case PSTYPE_NAME: return kNameElement;
    case PSTYPE_BOOLEAN: return kBooleanElement;
    case PSTYPE_STRING: return kStringElement;
    case PSTYPE_ARRAY: return kArrayElement;
    case PSTYPE_MARK: return kMarkElement;
    case PSTYPE_DICT: return kDictionaryElement;
    default: return kNullElement;
  }
}

// Of an array, or of a dictionary taken as keys and values in turn.
const PSObject& member_of(const PSObject& container, int index) {
  if (container.type == PSTYPE_ARRAY) return container.elements()[index];
  const DictEntry* const entry = dictionary_entry(container.dictionary(), index / 2);
  return index % 2 == 0 ? entry->key : entry->value;
}

class SequenceWriter {
 public:
  explicit SequenceWriter(int format)
      : token_(static_cast<uint8_t>(kFirstBinaryToken + format - 1)),
        order_(token_ % 2 == 0 ? ByteOrder::kHighFirst : ByteOrder::kLowFirst) {}

  int encode(const PSObject& object, uint8_t tag, Area* sequence) {
    if (psbos_grow(&elements_, kElementSize) || psbos_putobj(object, 0, 0)) return 1;
    elements_[kTagOffset] = tag;
    relocate_texts();
    *sequence = header();
    sequence->insert(sequence->end(), elements_.begin(), elements_.end());
    sequence->insert(sequence->end(), texts_.begin(), texts_.end());
    return 0;
  }

 private:
  // Fills the element at an offset, and appends what the object contains.
  int psbos_putobj(const PSObject& object, size_t offset, int depth) {
    poll_work();
    uint8_t* const element = &elements_[offset];
    const ElementType type = element_type(object);
    element[0] = type | (object.is_executable() ? kExecutableBit : 0);
    switch (type) {
      case kIntegerElement:
      case kBooleanElement: psbos_put32(order_, object.integer(), element + kValueOffset); return 0;
      case kRealElement: psbos_putreal(order_, object.real(), element + kValueOffset); return 0;
      case kNameElement:
      case kStringElement: return put_text(object.bytes(), element);
      case kArrayElement: return put_members(object, object.length, element, depth);
      case kDictionaryElement: return put_members(object, 2 * member_count(object), element, depth);
      default: return 0;
    }
  }

  void put_reference(uint8_t* element, size_t length, size_t offset) const {
    psbos_put16(order_, length, element + kLengthOffset);
    psbos_put32(order_, offset, element + kValueOffset);
  }

  int put_text(Bytes text, uint8_t* element) {
    put_reference(element, text.size(), texts_.size());
    if (psbos_grow(&texts_, text.size())) return 1;
    std::ranges::copy_backward(text, texts_.end());
    return 0;
  }

  int put_members(const PSObject& container, int count, uint8_t* element, int depth) {
    if (depth == kMaxWrittenDepth) return fail(PSERR_LIMITCHECK);
    const size_t first = elements_.size();
    put_reference(element, count, first);
    if (psbos_grow(&elements_, count * kElementSize)) return 1;
    for (int i = 0; i < count; ++i) {
      if (psbos_putobj(member_of(container, i), first + i * kElementSize, depth + 1)) return 1;
    }
    return 0;
  }

  // The texts follow the elements, whose size is known only now.
  void relocate_texts() {
    for (size_t offset = 0; offset < elements_.size(); offset += kElementSize) {
      const int type = elements_[offset] & ~kExecutableBit;
      if (type != kNameElement && type != kStringElement) continue;
      uint8_t* const value = &elements_[offset + kValueOffset];
      psbos_put32(order_, psbos_get32(order_, value) + elements_.size(), value);
    }
  }

  // There is always one top-level object.
  Area header() const {
    const size_t body_size = elements_.size() + texts_.size();
    Area bytes(body_size < kLongSequence ? kShortHeaderSize : kLongHeaderSize);
    bytes[0] = token_;
    if (bytes.size() == kShortHeaderSize) {
      bytes[1] = 1;
      psbos_put16(order_, kShortHeaderSize + body_size, &bytes[2]);
    } else {
      psbos_put16(order_, 1, &bytes[2]);
      psbos_put32(order_, kLongHeaderSize + body_size, &bytes[4]);
    }
    return bytes;
  }

  uint8_t token_;
  ByteOrder order_;
  Area elements_;
  Area texts_;
};

}  // namespace

int encode_binary_sequence(const PSObject& object, uint8_t tag, int format, std::vector<uint8_t>* sequence) {
  return SequenceWriter(format).encode(object, tag, sequence);
}
