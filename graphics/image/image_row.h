// From a row of samples to a row for the device: unpacking, Decode, colour conversion and transfer.
//
// Photographs make this the hottest code of an import, so it does as little as the image allows. Samples that are the
// device's bytes already are passed on untouched, and a pixel of one component is worked out once for each value.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "graphics/device.h"
#include "graphics/image/image_operands.h"

// The bytes of one pixel in a row of kComponents or kPens.
int pixel_size(ImageMode mode);

class RowConverter {
 public:
  explicit RowConverter(const Image& image);

  // Chooses the mode and builds the tables, for which it runs the transfer functions.
  int prepare();

  ImageMode mode() const { return mode_; }

  // Makes the device row from the rows of the sources, which it may use for that. It lasts until the next call.
  int psimgrow(std::span<uint8_t> sources, Bytes* row);

 private:
  using LevelTable = std::array<uint8_t, 256>;
  using Pixel = std::array<uint8_t, kMaxComponents>;

  void build_decode_tables();
  int build_transfer_tables();
  int try_one_bit_mode();
  bool samples_are_pixels() const;

  void finish_bits(std::span<uint8_t> row) const;
  int look_up_pixels(Bytes source);
  int convert_pixels(Bytes sources);
  uint16_t decode_index(uint16_t sample) const;
  int ps_imgcomps(DevColor samples, Pixel* pixel);
  int make_pixel(DevColor samples, Pixel* pixel);

  const Image& image_;
  const CSpaceFamily family_;
  const int component_count_;
  ImageMode mode_;
  bool inverts_bits_ = false;
  bool passes_through_ = false;
  std::array<LevelTable, kMaxComponents> decode_;
  std::array<LevelTable, kMaxComponents> transfer_;
  // Filled as values turn up: a lookup procedure need not be defined for those that do not.
  std::vector<std::optional<Pixel>> palette_;
  std::vector<uint8_t> row_;
};
