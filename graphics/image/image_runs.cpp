/*
 * Splits a device row into runs and finds the colour in which polygons and lines should draw them.
 * The caller keeps one run between calls, and the search goes on from its end, so a new row has to
 * begin with a fresh run. Masks and one-bit rows are scanned bit by bit, other rows by comparing
 * the bytes of whole pixels.
 */
#include "graphics/image/image_runs.h"

#include <cstring>

#include "graphics/color/device_color.h"
#include "graphics/image/image_color.h"
#include "graphics/image/image_row.h"

namespace {

// The leftmost pixel is the highest bit of its byte.
bool bit_at(Bytes row, int32_t x) { return row[x / 8] & (0x80 >> x % 8); }

int32_t end_of_bits(Bytes row, int32_t x, int32_t width, bool value) {
  while (x < width && bit_at(row, x) == value) ++x;
  return x;
}

DevColor as_paint(const DevColor& levels) {
  return gxc->has(DCAP_INTENSITY) ? levels : DevColor{static_cast<uint16_t>(psgetclrindex(levels))};
}

// Images and polygons need not have the same model, nor agree on the use of pens.
DevColor paint_of_pixel(ImageMode mode, Bytes pixel) {
  DevColor color{};
  if (mode == ImageMode::kComponents) {
    std::ranges::copy(pixel, color.begin());
    return as_paint(change_model(color, gxc->image_color_model, gxc->color_model));
  }
  std::memcpy(&color[0], pixel.data(), pixel.size());
  // A pen's number is turned back into levels where polygons take intensities; otherwise it is the
  // paint itself.
  return gxc->has(DCAP_INTENSITY) && color[0] < gxc->pens.size() ? gxc->pens[color[0]] : color;
}

void extend_bit_run(Bytes row, int32_t width, ImageRun* run) {
  const bool set = bit_at(row, run->start);
  run->end = end_of_bits(row, run->start, width, set);
  run->color = as_paint(gray_in(gxc->color_model, set ? kFullLevel : 0));
}

void extend_pixel_run(ImageMode mode, Bytes row, int32_t width, ImageRun* run) {
  const size_t size = pixel_size(mode);
  const Bytes pixel = row.subspan(run->start * size, size);
  run->end = run->start + 1;
  while (run->end < width && std::ranges::equal(row.subspan(run->end * size, size), pixel)) ++run->end;
  run->color = paint_of_pixel(mode, pixel);
}

}  // namespace

bool ps_imgrun(ImageMode mode, Bytes row, int32_t width, ImageRun* run) {
  // For mask bits 01100 the first run goes from 1 to 3. The next search starts at 3, meets no set
  // bit before the width, and ends the row.
  run->start = mode == ImageMode::kMask ? end_of_bits(row, run->end, width, false) : run->end;
  if (run->start == width) return false;
  switch (mode) {
    case ImageMode::kMask: run->end = end_of_bits(row, run->start, width, true); break;
    case ImageMode::kOneBit: extend_bit_run(row, width, run); break;
    default: extend_pixel_run(mode, row, width, run);
  }
  return true;
}
