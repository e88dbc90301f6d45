// Where the rows of an image go: to the device's image calls, or run by run through the fill and stroke routes.
//
// The device gets the rows as one image from begin() to end(), unless a call of the data procedure's comes between
// them and ends it (graphics/image/open_image.h). The remaining rows then go out as images of one row each.
#pragma once

#include "graphics/device.h"
#include "graphics/image/image_operands.h"
#include "graphics/image/open_image.h"

class ImageOutput {
 public:
  ImageOutput(const Image& image, ImageMode mode) : image_(image), mode_(mode) {}
  ImageOutput(const ImageOutput&) = delete;
  ImageOutput& operator=(const ImageOutput&) = delete;

  int begin();
  int put_row(Bytes row);
  int end();

 private:
  bool device_can_draw() const;
  IntPoint device_point(int32_t x, int32_t y) const;
  void open(int32_t row_count);
  int send_row(Bytes row);
  int draw_runs(Bytes row);
  int draw_run(int32_t start, int32_t end, const DevColor& color);

  const Image& image_;
  const ImageMode mode_;
  PSMatrix to_device_;
  DevColor mask_color_{};
  bool image_fill_ = false;
  bool output_off_ = false;
  bool emulated_ = false;
  OpenImage open_image_;
  int32_t y_ = 0;
};
