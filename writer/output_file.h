// The file of one picture. It is written through a buffer to a temporary file and takes its name only when committed,
// so nobody ever sees half a picture. After the first failure, writing goes on into the void and error() tells why.
#pragma once

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "writer/geometry.h"

class OutputFile {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;
  static constexpr size_t kLongestNumber = 24;
  static constexpr size_t kColorLength = 7;

  // "#rrggbb".
  static std::array<char, kColorLength> color_text(Rgb color);

  // Writes a whole number at `out`, which has room for kLongestNumber bytes, and returns its end. Most numbers in a
  // picture are short: a step's are of one or two digits, and a place on the page, as a <use> gives, of three or four.
  // So those are written two digits at a time from a table, without the general conversion.
  [[gnu::always_inline]] static char* write_int(char* out, int number) {
    unsigned magnitude = static_cast<unsigned>(number);
    if (number < 0) {
      *out++ = '-';
      magnitude = 0u - magnitude;
    }
    if (magnitude < 10) {
      *out++ = static_cast<char>('0' + magnitude);
    } else if (magnitude < 100) {
      out = write_pair(out, magnitude);
    } else if (magnitude < 1000) {
      *out++ = static_cast<char>('0' + magnitude / 100);
      out = write_pair(out, magnitude % 100);
    } else if (magnitude < 10000) {
      out = write_pair(write_pair(out, magnitude / 100), magnitude % 100);
    } else {
      out = std::to_chars(out, out + kLongestNumber - 1, magnitude).ptr;
    }
    return out;
  }

  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  const std::string& path() const { return path_; }
  // The errno value of the first failure, or 0.
  int error() const { return error_; }
  void commit();

  // Room for `count` bytes, at most kBufferSize. Fill what is needed, then pass the end to advance().
  char* reserve(size_t count) {
    if (kBufferSize - used_ < count) flush();
    return buffer_.data() + used_;
  }
  void advance(const char* end) { used_ = static_cast<size_t>(end - buffer_.data()); }

  uint64_t position() const { return flushed_ + used_; }
  // Replaces bytes that were written before.
  void overwrite(uint64_t position, std::string_view bytes);

  OutputFile& operator<<(std::string_view text) {
    if (kBufferSize - used_ < text.size()) return write_long(text);
    advance(std::copy(text.begin(), text.end(), buffer_.data() + used_));
    return *this;
  }
  OutputFile& operator<<(char character) { return *this << std::string_view(&character, 1); }
  OutputFile& operator<<(int number) {
    advance(write_int(reserve(kLongestNumber), number));
    return *this;
  }
  OutputFile& operator<<(double number) { return write_number(number + 0.0, std::chars_format::general, 7); }  // no -0
  OutputFile& operator<<(Rgb color) { return *this << std::string_view(color_text(color).data(), kColorLength); }
  OutputFile& operator<<(const Transform& transform);

  template <typename Value>
  OutputFile& attribute(std::string_view name, const Value& value) {
    return *this << ' ' << name << "=\"" << value << '"';
  }

 private:
  // "00" to "99", one after another.
  static constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();

  // The two digits of a number below 100, at `out`.
  [[gnu::always_inline]] static char* write_pair(char* out, unsigned number) {
    std::memcpy(out, &kDigitPairs[2 * number], 2);
    return out + 2;
  }

  template <typename... Arguments>
  OutputFile& write_number(Arguments... arguments) {
    char* const start = reserve(kLongestNumber);
    advance(std::to_chars(start, start + kLongestNumber, arguments...).ptr);
    return *this;
  }
  OutputFile& write_long(std::string_view text);
  void create_temporary(const std::string& folder, int mode);
  void flush();
  void write_all(int descriptor, std::string_view bytes);
  void copy_to_target();
  bool check(bool succeeded);

  std::string path_;
  std::string temporary_path_;   // empty when there is nothing to remove
  bool writes_through_ = false;  // the name is a device, a pipe or a link, which must not be replaced
  int descriptor_ = -1;
  int error_ = 0;
  uint64_t flushed_ = 0;
  size_t used_ = 0;
  std::array<char, kBufferSize> buffer_;
};
