// What the operands of an image operator say, whichever form they came in.
#pragma once

#include <array>

#include "graphics/color/color_space.h"
#include "graphics/image/image.h"
#include "graphics/matrix.h"

// The values that the least and the greatest sample of a component stand for.
struct DecodeRange {
  float first = 0;
  float last = 1;
};

struct Image {
  ImageKind kind;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 1;      // of one sample
  bool polarity = true;  // of a mask: the 1 bits paint
  PSMatrix matrix = {};  // from user space to image space
  // Ours alone, so that neither the conversion nor a data procedure can disturb the other's colour.
  Ref<CSpace> space = nullptr;
  std::array<DecodeRange, kMaxComponents> decode = {};
  int source_count = 1;  // one for all components, or one for each
  std::array<PSObject, kMaxComponents> sources = {};

  bool is_empty() const { return width == 0 || height == 0; }
  int component_count() const { return CSPACE_GetNComponents(*space); }
  int greatest_sample() const { return (1 << bits) - 1; }

  // The bytes that each source gives for one row.
  size_t source_row_size() const { return (size_t{1} * width * bits * component_count() / source_count + 7) / 8; }
};

// Checks and pops the operands for the image's kind, and fills in the rest. Of an empty image, only the size counts.
int pop_image_operands(Image* image);
