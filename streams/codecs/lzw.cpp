/*
 * Packs bytes into LZW codes of growing width and unpacks them, with one codec type holding the
 * dictionary, bit buffer and width for either direction. Encoding extends the current string until
 * the dictionary lacks it, then writes its code and adds the longer string; decoding rebuilds the
 * same entries from the codes. Both directions must change width at the same point in the code
 * stream.
 */
#include "streams/codecs/lzw.h"

#include <algorithm>
#include <cstdint>

#include "base/trap.h"

namespace {

constexpr int kRootCount = 256;
constexpr int kFirstWidth = 9;
constexpr int kWidestCode = 16;
constexpr int kLastSpecialCode = (1 << kFirstWidth) - 4;  // leaves one entry before the first change of width
constexpr int kNoCode = -1;

// A string of the dictionary is a shorter one and one more byte. Links of 0 end a list: no root is on one.
struct Entry {
  uint16_t prefix;
  uint16_t first_extension;  // the strings that have this one as their prefix
  uint16_t next_extension;   // the next string with the same prefix
  uint8_t last_byte;
  uint8_t first_byte;
};

}  // namespace

// The constructor sizes both arrays from `maxbits_` and takes them from `heap`, so those two must
// stay declared before the arrays.
struct ActCodec {
 public:
  ActCodec(CodecHeap codec_heap, CodecPut put, void* arg, int maxbits, int clear_code, int eod_code)
      : heap(codec_heap),
        put_(put),
        arg_(arg),
        maxbits_(maxbits),
        clear_code_(clear_code),
        eod_code_(eod_code),
        dictionary_(heap.array<Entry>(table_size())),
        string_(heap.array<uint8_t>(table_size())) {
    if (complete()) reset();
  }

  bool complete() const { return dictionary_ && string_; }

  void write_clear_code();
  void encode(uint8_t byte);
  void write_end();
  int decode(uint8_t byte);

  const CodecHeap heap;

 private:
  int table_size() const { return 1 << maxbits_; }
  int first_free_code() const { return std::max(clear_code_, eod_code_) + 1; }
  // Codes from 256 up to the first free one name no string. With special codes 256 and 257,
  // entries start at 258.
  bool is_defined(int code) const { return code < kRootCount || (code >= first_free_code() && code < next_code_); }

  void reset();
  int add(int prefix, uint8_t byte);
  int find(int prefix, uint8_t byte) const;
  void widen_at(int entry_code);
  void write_code(int code);
  int take_code(int code);
  void write_string(int code);

  const CodecPut put_;
  void* const arg_;
  const int maxbits_;
  const int clear_code_;
  const int eod_code_;
  CodecArray<Entry> dictionary_;
  CodecArray<uint8_t> string_;  // where the decoder turns a string round
  int next_code_ = 0;
  int width_ = kFirstWidth;
  int current_ = kNoCode;  // the encoder's string so far; the decoder's previous code
  uint32_t bits_ = 0;
  int bit_count_ = 0;
  int result_ = 0;
};

// Entries above the roots need no clearing, since none is reached before add() overwrites it. The
// pending bits stay, because codes run on across a clear code.
void ActCodec::reset() {
  for (int code = 0; code < kRootCount; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    dictionary_[code] = {0, 0, 0, byte, byte};
  }
  next_code_ = first_free_code();
  width_ = kFirstWidth;
  current_ = kNoCode;
}

int ActCodec::add(int prefix, uint8_t byte) {
  Entry& shorter = dictionary_[prefix];
  dictionary_[next_code_] = {static_cast<uint16_t>(prefix), 0, shorter.first_extension, byte, shorter.first_byte};
  shorter.first_extension = static_cast<uint16_t>(next_code_);
  return next_code_++;
}

int ActCodec::find(int prefix, uint8_t byte) const {
  // After a reset there is no string yet, and a lone byte is its own code, so encode() never
  // writes kNoCode.
  if (prefix == kNoCode) return byte;
  for (int code = dictionary_[prefix].first_extension; code; code = dictionary_[code].next_extension) {
    if (dictionary_[code].last_byte == byte) return code;
  }
  return kNoCode;
}

// `entry_code` is the encoder's newest entry. The decoder is always one behind.
void ActCodec::widen_at(int entry_code) {
  if (entry_code == (1 << width_) - 1 && width_ < maxbits_) ++width_;
}

void ActCodec::write_code(int code) {
  // At most 7 bits wait here, so 16 more fit in 32. From an empty buffer, code 256 at 9 bits puts
  // 0x80 and leaves one zero bit.
  bits_ = bits_ << width_ | code;
  for (bit_count_ += width_; bit_count_ >= 8; bit_count_ -= 8) put_(bits_ >> (bit_count_ - 8) & 0xFF, arg_, this);
}

void ActCodec::write_clear_code() {
  write_code(clear_code_);
  reset();
}

void ActCodec::encode(uint8_t byte) {
  if (const int longer = find(current_, byte); longer != kNoCode) {
    current_ = longer;
    return;
  }
  write_code(current_);
  const int added = add(current_, byte);
  widen_at(added);
  // With 12 bits this clears at entry 4094. The clear code still goes out at the old width, and
  // `byte` then starts the first string after it.
  if (added == table_size() - 2) write_clear_code();
  current_ = byte;
}

void ActCodec::write_end() {
  if (current_ != kNoCode) {
    write_code(current_);
    widen_at(next_code_);  // the decoder cannot know that this code adds no entry
  }
  write_code(eod_code_);
  // Pads the last byte with zeros at the low end: pending bits 101 go out as 0xA0.
  if (bit_count_) put_(bits_ << (8 - bit_count_) & 0xFF, arg_, this);
}

int ActCodec::decode(uint8_t byte) {
  if (result_) return result_;
  bits_ = bits_ << 8 | byte;
  // A code has at least 9 bits, so one byte completes one code at most and no loop is needed.
  if ((bit_count_ += 8) < width_) return 0;
  bit_count_ -= width_;
  return result_ = take_code(bits_ >> bit_count_ & ((1 << width_) - 1));
}

int ActCodec::take_code(int code) {
  if (code == eod_code_) return ACT_END;
  if (code == clear_code_) {
    reset();
    return 0;
  }
  // The first code after a reset adds nothing. With first free code 258, "aaa" is coded as 97 and
  // 258; the second arrives undefined, so 97 plus its own first byte becomes entry 258, and "aa"
  // is written.
  if (current_ != kNoCode && next_code_ < table_size()) {
    // The one code that may come before its entry starts with the previous string.
    add(current_, dictionary_[is_defined(code) ? code : current_].first_byte);
    widen_at(next_code_);
  }
  if (!is_defined(code)) return ACT_BADDATA;
  write_string(current_ = code);
  return 0;
}

void ActCodec::write_string(int code) {
  int length = 0;
  // A prefix has a smaller code than its entry, so the walk ends at a root and fits in `string_`.
  // It yields the last byte first.
  for (; code >= kRootCount; code = dictionary_[code].prefix) string_[length++] = dictionary_[code].last_byte;
  put_(code, arg_, this);
  while (length) put_(string_[--length], arg_, this);
}

ActCodec* ActDecInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, int maxbits, int clear_code,
                     int eod_code) {
  const auto [low, high] = std::minmax(clear_code, eod_code);
  if (maxbits < kFirstWidth || maxbits > kWidestCode) return nullptr;
  if (low < kRootCount || low == high || high > kLastSpecialCode) return nullptr;
  return trap_guard<ActCodec*>(nullptr, [&] {
    return new_codec<ActCodec>({alloc, free}, put, arg, maxbits, clear_code, eod_code);
  });
}

ActCodec* ActEncInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, int maxbits, int clear_code,
                     int eod_code) {
  ActCodec* const codec = ActDecInit(put, arg, alloc, free, maxbits, clear_code, eod_code);  // both start alike
  if (codec) codec->write_clear_code();
  return codec;
}

int ActEncIn(ActCodec* codec, int byte) {
  codec->encode(static_cast<uint8_t>(byte));
  return 0;
}

// The owner lives until the statement ends, so the codec outlasts its final writes.
void ActEncEnd(ActCodec* codec) { own_codec(codec)->write_end(); }

int ActDecIn(ActCodec* codec, int byte) { return codec->decode(static_cast<uint8_t>(byte)); }

void ActDecEnd(ActCodec* codec) { own_codec(codec).reset(); }
