/*
 * Turns hexadecimal text into bytes on reading and bytes into such text on writing. The decoder
 * takes two paths over the same source: read_block() converts pairs straight out of the source's
 * window, and refill() goes digit by digit through next_digit() for whatever the first path
 * leaves. Both deliver nothing more once ended_ is set. The encoder passes its characters on at
 * once and adds the end marker when it closes.
 */
#include "base/poll.h"
#include "base/trap.h"
#include "streams/filters/digits.h"
#include "streams/filters/text_filters.h"

namespace {

constexpr int kLineLength = 78;
constexpr char kEndMarker = '>';

// ASCIIHexDecode.
class FFsHex : public FFsFilter {
 public:
  explicit FFsHex(FFs* source) : FFsFilter(source, FFS_READ) {}

 private:
  // The value of the next digit, or FFS_EOF when the data has ended.
  int next_digit() {
    while (!ended_) {
      const int byte = below().ffsGetc();
      if (byte == FFS_EOF || byte == kEndMarker) {
        ended_ = true;
        saw_end_marker_ = byte == kEndMarker;
      } else if (is_hex_digit(byte)) {
        return kHexValues[byte];
      } else if (!is_white_space(byte)) {
        ERR_Trap("FFsHex", ERR_BADDATA);
      }
    }
    return FFS_EOF;
  }

  bool refill() override {
    const int high = next_digit();
    if (high == FFS_EOF) return false;
    const int low = next_digit();
    // An end marker after an odd digit supplies a low digit of 0, so "4>" gives 0x40. When the
    // source just runs out, the lone digit is dropped.
    if (low == FFS_EOF && !saw_end_marker_) return false;
    byte_ = static_cast<uint8_t>(high << 4 | (low == FFS_EOF ? 0 : low));
    set_window({&byte_, 1});
    return true;
  }

  // Takes adjacent digits and the white space between pairs; all else is left to refill().
  size_t read_block(uint8_t* buffer, size_t count) override {
    if (ended_) return 0;
    const Bytes text = below().window();
    size_t used = 0, done = 0;
    while (done < count && used + 1 < text.size()) {
      const unsigned high = kHexValues[text[used]], low = kHexValues[text[used + 1]];
      // A byte that is no digit has the value 255, so the OR stays below 16 only when both are
      // digits.
      if ((high | low) < 16) {
        buffer[done++] = static_cast<uint8_t>(high << 4 | low);
        used += 2;
      } else if (is_white_space(text[used])) {
        ++used;
      } else {
        break;
      }
    }
    below().consume(used);
    return done;
  }

  uint8_t byte_ = 0;
  bool ended_ = false;
  bool saw_end_marker_ = false;
};

class FFsHexEncoder : public FFsFilter {
 public:
  explicit FFsHexEncoder(FFs* target) : FFsFilter(target, FFS_WRITE) {}

  bool ffsPutc(int byte) override {
    constexpr char kDigits[] = "0123456789ABCDEF";
    poll_work();  // each such filter of a chain doubles the work
    if (!below().ffsPutc(kDigits[byte >> 4 & 15]) || !below().ffsPutc(kDigits[byte & 15])) return false;
    // Each byte adds two characters, so a line is full after 39 bytes.
    if ((line_length_ += 2) < kLineLength) return true;
    line_length_ = 0;
    return below().ffsPutc('\n');
  }

 private:
  bool ffsClose() override { return below().ffsPutc(kEndMarker); }

  int line_length_ = 0;
};

}  // namespace

Ref<FFs> FFSHEX_New(FFs* below, uint32_t mode) {
  if (mode & FFS_WRITE) return FFS_New<FFsHexEncoder>(below);
  return FFS_New<FFsHex>(below);
}
