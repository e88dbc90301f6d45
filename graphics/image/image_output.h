// Where the rows of an image go: to the device's image calls, or run by run through the fill and stroke routes.
//
// A device is promised that nothing comes between an image's begin and its end. But a data procedure runs between the
// rows and may paint, clip or start another image. So an open image stands in for the device procedure, and ends itself
// before it lets any such call through. Its remaining rows then go out as images of one row each.
#pragma once

#include "graphics/device.h"
#include "graphics/image/image_operands.h"

class ImageOutput {
 public:
  ImageOutput(const Image& image, ImageMode mode) : image_(image), mode_(mode) {}
  ~ImageOutput();  // ends an image that failed, so that the device is fit for what comes next
  ImageOutput(const ImageOutput&) = delete;
  ImageOutput& operator=(const ImageOutput&) = delete;

  int begin();
  int put_row(Bytes row);
  int end();

 private:
  static int end_image_first(int code, void* record);

  bool device_can_draw() const;
  IntPoint device_point(int32_t x, int32_t y) const;
  void open(int32_t row_count);
  int close();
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
  DeviceProc device_ = nullptr;  // while the image is open: the procedure that it stands in for
  int32_t y_ = 0;
};
