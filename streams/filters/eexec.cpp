#include <algorithm>

#include "streams/filters/cipher.h"
#include "streams/filters/digits.h"
#include "streams/filters/text_filters.h"

namespace {

constexpr size_t kLeadBytes = 4;
constexpr size_t kEndingZeros = 8;  // so many '0' in a row are the font's trailer, not cipher text

bool is_blank(int byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

uint8_t nibble(uint8_t character) { return is_hex_digit(character) ? kHexValues[character] : 0; }

class FFsEExec : public FFsFilter {
 public:
  explicit FFsEExec(FFs* source) : FFsFilter(source, FFS_READ) {}

  // Tells the form of the cipher text by the lead bytes, and discards them. Answers false when they are not all there.
  bool start() {
    while (is_blank(below().ffsPeek())) below().consume(1);
    while (count_ < kLeadBytes) {
      if (!take_character()) return false;
    }
    hex_ = std::all_of(group_, group_ + kLeadBytes, is_hex_digit);
    while (hex_ && count_ < 2 * kLeadBytes) {
      if (!take_character()) return false;
    }
    decrypt_group();
    return true;
  }

 private:
  bool take_character() {
    int byte = below().ffsGetc();
    while (hex_ && is_blank(byte)) byte = below().ffsGetc();
    if (byte == FFS_EOF) return false;
    group_[count_++] = static_cast<uint8_t>(byte);
    return true;
  }

  // Takes the characters of whole bytes up to the first that is not '0'. Answers false at the end of the data.
  bool take_group() {
    count_ = 0;
    do {
      if (count_ == kEndingZeros || !take_character()) return false;
    } while (group_[count_ - 1] == '0');
    return !hex_ || count_ % 2 == 0 || take_character();
  }

  Bytes decrypt_group() {
    const size_t size = hex_ ? count_ / 2 : count_;
    for (size_t i = 0; i < size; ++i) {
      group_[i] = decrypt(hex_ ? nibble(group_[2 * i]) << 4 | nibble(group_[2 * i + 1]) : group_[i], key_);
    }
    return {group_, size};
  }

  bool refill() override {
    if (take_plain_byte()) return true;
    ended_ = ended_ || !take_group();
    if (!ended_) set_window(decrypt_group());
    return !ended_;
  }

  // The commonest group, a byte whose characters are at hand and not all '0', taken as take_group would take it.
  bool take_plain_byte() {
    if (ended_) return false;
    const size_t width = hex_ ? 2 : 1;
    const Bytes text = below().window();
    if (text.size() < width) return false;
    const int cipher = plain_cipher(text.data());
    if (cipher == FFS_EOF) return false;
    group_[0] = decrypt(static_cast<uint8_t>(cipher), key_);
    below().consume(width);
    set_window({group_, 1});
    return true;
  }

  // Goes group by group as refill() does, and so takes from the source just what the bytes read and the stop need.
  // It stays in the source's window; refill() deals with the groups that cross it.
  size_t read_run_block(uint8_t* buffer, size_t count, const uint8_t* classes, uint8_t stop) override {
    if (ended_) return 0;
    const Bytes text = below().window();
    const size_t width = hex_ ? 2 : 1;
    uint16_t key = key_;
    size_t done = 0, used = 0;
    for (; done < count && used + width <= text.size(); used += width) {
      const int cipher = plain_cipher(&text[used]);
      if (cipher == FFS_EOF) break;
      const uint8_t plain = decrypt(static_cast<uint8_t>(cipher), key);
      if (classes[plain] & stop) {
        group_[0] = plain;
        set_window({group_, 1});
        used += width;
        break;
      }
      buffer[done++] = plain;
    }
    key_ = key;
    below().consume(used);
    return done;
  }

  // Stops at anything that could be the trailer, and at blanks; refill() deals with those.
  size_t read_block(uint8_t* buffer, size_t count) override {
    if (ended_) return 0;
    const Bytes text = below().window();
    const size_t width = hex_ ? 2 : 1;
    count = std::min(count, text.size() / width);
    uint16_t key = key_;
    size_t done = 0;
    for (; done < count; ++done) {
      const int cipher = plain_cipher(&text[done * width]);
      if (cipher == FFS_EOF) break;
      buffer[done] = decrypt(static_cast<uint8_t>(cipher), key);
    }
    key_ = key;
    below().consume(done * width);
    return done;
  }

  // The cipher byte whose characters begin here, when they are not all '0' and so cannot start the trailer, else
  // FFS_EOF; refill() deals with those.
  int plain_cipher(const uint8_t* text) const {
    if (!hex_) return text[0] == '0' ? FFS_EOF : text[0];
    return plain_pair(text);
  }

  // The byte of two digits that are not both '0', else FFS_EOF.
  static int plain_pair(const uint8_t* text) {
    const int high = kHexValues[text[0]], low = kHexValues[text[1]];
    return (high | low) > 0 && (high | low) < 16 ? high << 4 | low : FFS_EOF;
  }

  uint8_t group_[kEndingZeros] = {};  // characters first, then the plain bytes in their place
  size_t count_ = 0;
  uint16_t key_ = kEexecKey;
  bool hex_ = false;
  bool ended_ = false;
};

}  // namespace

Ref<FFs> FFSEEXEC_New(FFs* source) {
  if (!source->ffsIsReadable()) return nullptr;
  Ref<FFsEExec> stream = FFS_New<FFsEExec>(source);
  if (!stream->start()) return nullptr;
  return stream;
}
