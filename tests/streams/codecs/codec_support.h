// What the tests of the three codecs share, above all other programs as a source of coded data.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "runtime/numeric.h"
#include "tests/support/chunked_stream.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_folder.h"

// What a shell command prints. It runs in a folder of its own, where the file "in" holds `input`.
inline std::string run_tool(const std::string& command, const std::string& input) {
  const ScratchFolder folder;
  write_file("in", input);
  EXPECT_EQ(std::system(("(" + command + ") >out").c_str()), 0) << command;
  return read_file("out");
}

// A netpbm image as libtiff compresses it into a single strip.
inline std::string tiff_strip(const std::string& compression, const std::string& netpbm) {
  const std::string tiff = run_tool("ppm2tiff -r 1000000 -c " + compression + " in a.tif && cat a.tif", netpbm);
  const ByteOrder order = tiff.at(0) == 'I' ? ByteOrder::kLowFirst : ByteOrder::kHighFirst;
  const auto number = [&](size_t at, int size) { return load_unsigned(&as_bytes(tiff)[at], size, order); };
  const auto field = [&](uint32_t tag) {
    size_t entry = number(4, 4) + 2;
    while (number(entry, 2) != tag) entry += 12;
    constexpr uint32_t kShort = 3;
    return number(entry + 8, number(entry + 2, 2) == kShort ? 2 : 4);
  };
  constexpr uint32_t kStripOffsets = 273, kStripByteCounts = 279;
  return tiff.substr(field(kStripOffsets), field(kStripByteCounts));
}

inline std::string netpbm(const std::string& magic, int width, int height, const std::string& samples) {
  const std::string size = std::to_string(width) + " " + std::to_string(height);
  return magic + "\n" + size + (magic == "P4" ? "\n" : "\n255\n") + samples;
}

// Packs '0' and '1' into bytes, padded with zeros. Spaces are for the reader.
inline std::string from_bits(std::string_view bits) {
  std::string bytes;
  int count = 0;
  for (const char bit : bits) {
    if (bit == ' ') continue;
    if (count % 8 == 0) bytes += '\0';
    bytes.back() = static_cast<char>(bytes.back() | (bit - '0') << (7 - count++ % 8));
  }
  return bytes;
}

// A put callback whose argument is a std::string.
inline void append_byte(int byte, void* text, void* /*caller*/) {
  *static_cast<std::string*>(text) += static_cast<char>(byte);
}

// Fails each allocation of `make(alloc)` in turn, expecting null, and answers the codec of the first untroubled run.
template <class Make>
auto make_after_failures(Make make) {
  static int allocations_left;
  const auto alloc = [](size_t size) { return allocations_left-- == 0 ? nullptr : std::malloc(size); };
  for (int allowed = 0;; ++allowed) {
    allocations_left = allowed;
    auto* const codec = make(+alloc);
    if (std::exchange(allocations_left, -1) >= 0) return codec;
    EXPECT_EQ(codec, nullptr) << "allocation " << allowed;
  }
}
