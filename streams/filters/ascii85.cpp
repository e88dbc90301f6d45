#include <algorithm>
#include <array>

#include "base/trap.h"
#include "streams/filters/digits.h"
#include "streams/filters/text_filters.h"

namespace {

constexpr int kLineLength = 70;
constexpr char kZeroGroup = 'z';
constexpr char kEndMarker = '~';

// The value of each byte as a base-85 digit, with the high bit set where it is none.
constexpr auto kBase85Values = [] {
  std::array<uint8_t, 256> values;
  for (int byte = 0; byte < 256; ++byte) values[byte] = is_base85_digit(byte) ? byte - kBase85Zero : 0x80;
  return values;
}();

// Decodes five adjacent digits, as nearly all groups are, or answers false. The powers are taken apart so that the
// multiplications need not wait for each other.
bool decode_plain_group(const uint8_t* text, uint8_t* bytes) {
  const uint32_t a = kBase85Values[text[0]], b = kBase85Values[text[1]], c = kBase85Values[text[2]],
                 d = kBase85Values[text[3]], e = kBase85Values[text[4]];
  if ((a | b | c | d | e) & 0x80) return false;
  const uint32_t value = a * (kBase85 * kBase85 * kBase85 * kBase85) + b * (kBase85 * kBase85 * kBase85) +
                         c * (kBase85 * kBase85) + d * kBase85 + e;
  store_unsigned(bytes, kBase85Bytes, ByteOrder::kHighFirst, value);
  return true;
}

// ASCII85Decode.
class FFs85 : public FFsFilter {
 public:
  explicit FFs85(FFs* source) : FFsFilter(source, FFS_READ) {}

 private:
  // Called behind the '~'. Whatever follows it counts as the '>'.
  void end_data() {
    ended_ = true;
    below().ffsSkip();
  }

  // A reader that knows the length of the data never asks for more, and must still leave the source behind the marker.
  void look_for_end() {
    int byte;
    while (is_white_space(byte = below().ffsPeek())) below().consume(1);
    if (byte != kEndMarker) return;
    below().consume(1);
    end_data();
  }

  // Answers the number of bytes that the next group gives.
  int read_group() {
    uint8_t digits[kBase85Digits];
    int count = 0;
    while (count < kBase85Digits && !ended_) {
      const int byte = below().ffsGetc();
      if (is_base85_digit(byte)) {
        digits[count++] = static_cast<uint8_t>(byte - kBase85Zero);
      } else if (byte == kZeroGroup && count == 0) {
        std::fill_n(digits, count = kBase85Digits, 0);
      } else if (byte == kEndMarker) {
        end_data();
      } else if (!is_white_space(byte)) {
        ERR_Trap("FFs85", ERR_BADDATA);
      }
    }
    return PSCAN_DecodeBase85Group(digits, count, group_);
  }

  bool refill() override {
    const size_t count = read_group();
    set_window({group_, count});
    if (!ended_) look_for_end();
    return count > 0;
  }

  // Takes whole groups and the white space between and within them; all else is left to refill(). Lines of most
  // documents are no multiple of a group long, so a group across a line break is the common case after a plain one.
  size_t read_block(uint8_t* buffer, size_t count) override {
    if (ended_) return 0;
    const Bytes text = below().window();
    const uint8_t *at = text.data(), *const end = at + text.size();
    uint8_t *out = buffer, *const out_end = buffer + count / kBase85Bytes * kBase85Bytes;
    while (out != out_end) {
      if (end - at >= kBase85Digits && decode_plain_group(at, out)) {
        at += kBase85Digits;
      } else if (at == end) {
        break;
      } else if (*at == kZeroGroup) {
        std::fill_n(out, kBase85Bytes, 0);
        ++at;
      } else if (is_white_space(*at)) {
        ++at;
        continue;
      } else if (const uint8_t* const after = decode_spaced_group(at, end, out)) {
        at = after;
      } else {
        break;
      }
      out += kBase85Bytes;
    }
    below().consume(at - text.data());
    if (out != buffer) look_for_end();
    return out - buffer;
  }

  // Decodes a group whose digits white space parts, and answers where it ends; or null where the window ends first,
  // or something else comes, which refill() then reads or reports.
  static const uint8_t* decode_spaced_group(const uint8_t* at, const uint8_t* end, uint8_t* bytes) {
    uint8_t digits[kBase85Digits];
    for (int count = 0; count < kBase85Digits; ++at) {
      if (at == end) return nullptr;
      if (is_base85_digit(*at)) {
        digits[count++] = static_cast<uint8_t>(*at - kBase85Zero);
      } else if (!is_white_space(*at)) {
        return nullptr;
      }
    }
    PSCAN_DecodeBase85Group(digits, kBase85Digits, bytes);
    return at;
  }

  uint8_t group_[kBase85Bytes] = {};
  bool ended_ = false;
};

class FFs85Encoder : public FFsFilter {
 public:
  explicit FFs85Encoder(FFs* target) : FFsFilter(target, FFS_WRITE) {}

  bool ffsPutc(int byte) override {
    group_ = group_ << 8 | static_cast<uint8_t>(byte);
    if (++held_ < kBase85Bytes) return true;
    held_ = 0;
    if (!(group_ == 0 ? below().ffsPutc(kZeroGroup) : write_digits(kBase85Digits))) return false;
    if ((line_length_ += group_ == 0 ? 1 : kBase85Digits) < kLineLength) return true;
    line_length_ = 0;
    return below().ffsPutc('\n');
  }

 private:
  bool write_digits(int count) {
    uint8_t text[kBase85Digits];
    uint32_t value = group_;
    for (int i = kBase85Digits - 1; i >= 0; --i, value /= kBase85)
      text[i] = static_cast<uint8_t>(kBase85Zero + value % kBase85);
    return below().ffsWrite(text, count) == count;
  }

  bool ffsClose() override {
    if (held_ > 0) {
      group_ <<= 8 * (kBase85Bytes - held_);
      if (!write_digits(held_ + 1)) return false;
    }
    return below().ffsPutc(kEndMarker) && below().ffsPutc('>');
  }

  uint32_t group_ = 0;  // the last four bytes, of which `held_` are not yet written
  int held_ = 0;
  int line_length_ = 0;
};

}  // namespace

Ref<FFs> FFS85_New(FFs* below, uint32_t mode) {
  if (mode & FFS_WRITE) return FFS_New<FFs85Encoder>(below);
  return FFS_New<FFs85>(below);
}
