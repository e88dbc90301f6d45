#include "interp/binary_sequence.h"

#include "base/poll.h"
#include "base/scope_exit.h"
#include "interp/array.h"
#include "interp/binary_tokens.h"
#include "interp/dictionary.h"
#include "interp/sequence_elements.h"
#include "interp/vm.h"

namespace {

// Arrays may point at the same elements, or at themselves, so a few bytes can describe any number of objects.
constexpr int kMaxNesting = 100;
constexpr int64_t kMaxRepeatedElements = 1 << 18;

// An element's length, its value as an integer, and its value as a real.
int32_t psbin_int16(ByteOrder order, const uint8_t* element) { return PSCAN_GetInt16(element + kLengthOffset, order); }
int32_t psbin_int32(ByteOrder order, const uint8_t* element) { return PSCAN_GetInt32(element + kValueOffset, order); }
float psbin_real(ByteOrder order, const uint8_t* element) { return PSCAN_IEEE2Native(psbin_int32(order, element)); }

class SequenceReader {
 public:
  SequenceReader(Bytes body, ByteOrder order)
      : body_(body), order_(order), elements_left_(std::ssize(body) / kElementSize + kMaxRepeatedElements) {}

  int read_array(int64_t offset, int32_t count, PSObject* array) {
    if (psacreat(array, 0, count)) return 1;
    for (int32_t i = 0; i < count; ++i) {
      PSObject element;
      if (psbin_object(offset + i * kElementSize, &element) || psaput(*array, i, element)) return 1;
    }
    return 0;
  }

 private:
  bool holds(int64_t offset, int64_t size) const {
    return offset >= 0 && size >= 0 && offset + size <= std::ssize(body_);
  }

  // Makes the object of the element at an offset.
  int psbin_object(int64_t offset, PSObject* object) {
    if (!holds(offset, kElementSize)) return fail(PSERR_SYNTAXERROR);
    if (depth_ == kMaxNesting || --elements_left_ < 0) return fail(PSERR_LIMITCHECK);
    poll_work();
    const ScopedValue deeper(depth_, depth_ + 1);
    const uint8_t* const element = &body_[offset];
    if (read_value(element, object)) return 1;
    if (element[0] & kExecutableBit) *object = object->with_attributes(PSATTR_EXEC);
    return 0;
  }

  int read_value(const uint8_t* element, PSObject* object) {
    const int32_t length = psbin_int16(order_, element), value = psbin_int32(order_, element);
    switch (element[0] & ~kExecutableBit) {
      case kNullElement: *object = ps_null(); return 0;
      case kIntegerElement: *object = ps_int(value); return 0;
      case kRealElement: *object = ps_real(psbin_real(order_, element)); return 0;
      case kBooleanElement: *object = ps_bool(value != 0); return 0;
      case kMarkElement: *object = ps_mark(PSMARK_MARK); return 0;
      case kNameElement: return read_name(value, length, object);
      case kEvaluatedNameElement: return read_name(value, length, object) || evaluate_name(object);
      case kStringElement: return read_string(value, length, object);
      case kArrayElement: return read_array(value, length, object);
      case kDictionaryElement: return read_dictionary(value, length, object);
      default: return fail(PSERR_SYNTAXERROR);
    }
  }

  // With a negative length, the offset is the index of a system name.
  int read_name(int32_t offset, int32_t length, PSObject* name) const {
    const char* const system_name = length < 0 ? PSCAN_SystemName(offset) : nullptr;
    if (!system_name && (length == 0 || !holds(offset, length))) return fail(PSERR_SYNTAXERROR);
    if (length > kMaxNameLength) return fail(PSERR_LIMITCHECK);
    *name = ps_name(system_name ? system_name : as_text(body_).substr(offset, length));
    return 0;
  }

  int read_string(int32_t offset, int32_t length, PSObject* string) const {
    if (length == 0) return make_string(string, "");
    if (!holds(offset, length)) return fail(PSERR_SYNTAXERROR);
    poll_bytes(length);
    return make_string(string, as_text(body_).substr(offset, length));
  }

  int read_dictionary(int64_t offset, int32_t count, PSObject* dictionary) {
    if (count < 0 || count % 2 != 0) return fail(PSERR_SYNTAXERROR);
    *dictionary = psdcreat(1);
    for (; count > 0; count -= 2, offset += 2 * kElementSize) {
      PSObject key, value;
      if (psbin_object(offset, &key) || psbin_object(offset + kElementSize, &value)) return 1;
      if (psdadd(dictionary->dictionary(), key, value)) return 1;
    }
    return 0;
  }

  Bytes body_;
  ByteOrder order_;
  int64_t elements_left_;
  int depth_ = 0;
};

}  // namespace

int evaluate_name(PSObject* object) {
  const PSObject* const value = psdssrch(*object);
  if (!value) return fail(PSERR_UNDEFINED);
  *object = *value;
  return 0;
}

int read_object_sequence(FFs& stream, PSObject* array) {
  const std::vector<uint8_t> sequence = PSCAN_ReadBinObjSeq(stream);
  const SequenceHeader header = PSCAN_GetBOSInfo(sequence);
  if (SequenceReader(Bytes(sequence).subspan(header.size), header.order).read_array(0, header.count, array)) return 1;
  *array = array->with_attributes(PSATTR_EXEC);
  array->type = PSTYPE_BOSARRAY;
  return 0;
}

int read_number_array(FFs& stream, PSObject* array) {
  const std::vector<uint8_t> bytes = PSCAN_ReadHomoArray(stream);
  if (psacreat(array, 0, PSCAN_GetHomoNElements(bytes))) return 1;
  for (int index = 0; index < array->length; ++index) {
    PSObject number;
    if (PSCAN_GetHomoNumber(bytes, index, &number) < 0) return fail(PSERR_SYNTAXERROR);
    if (psaput(*array, index, number)) return 1;
  }
  return 0;
}
