// A PNG that goes into the file as a data URL, row by row, so that no image is ever held in memory.
//
// An image may stop at any row, because its data ran out or something else was drawn. The header is then corrected in
// the file, which is why the few chunks are written here over a deflate library: a PNG library would insist on the
// remaining rows. Most of an image's time goes into compressing it, so the compressor is one made for speed; it writes
// the same standard zlib stream.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "runtime/numeric.h"
#include "writer/igzip.h"
#include "writer/output_file.h"

struct CellFormat {
  int width = 0;
  bool one_bit = false;                       // else three bytes a cell
  std::array<std::optional<Rgb>, 2> palette;  // of one-bit cells; no colour is transparent

  size_t row_bytes() const { return one_bit ? (width + 7) / 8 : width * 3; }
  // The distance between rows as they arrive.
  size_t stride() const { return round_up(row_bytes(), TOBZ_ROW_ALIGNMENT); }
  bool operator==(const CellFormat&) const = default;
};

class EmbeddedPng {
 public:
  EmbeddedPng(OutputFile& file, const CellFormat& format, int most_rows);
  EmbeddedPng(const EmbeddedPng&) = delete;
  EmbeddedPng& operator=(const EmbeddedPng&) = delete;

  void add_row(const uint8_t* cells);
  int rows() const { return rows_; }
  void finish();

 private:
  std::vector<uint8_t> header(int height) const;
  void write_palette();
  void compress(std::span<uint8_t> bytes, bool last);
  void write_chunk(std::string_view type, std::span<const uint8_t> data);
  void encode_whole_groups();

  const Igzip& igzip_;
  OutputFile& file_;
  CellFormat format_;
  int declared_rows_;
  int rows_ = 0;
  uint64_t header_position_ = 0;
  std::vector<uint8_t> gathered_;  // filtered rows on their way to the compressor
  size_t held_ = 0;                // of them
  std::vector<uint8_t> compressed_;
  std::vector<uint8_t> unencoded_;  // bytes on their way to base 64, which takes three at a time
  std::unique_ptr<uint8_t[]> level_buffer_;
  // Most of its bytes are the window, which the compressor fills before it reads it; so it is not cleared here.
  isal_zstream stream_;
};
