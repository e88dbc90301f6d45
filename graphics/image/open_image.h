// An image at the device: one begin, its rows, and one end.
//
// The device is promised that nothing comes between an image's begin and its end. But the rows of an image come from
// the document, whose data procedure may paint, clip or begin another image between them. So every other call to the
// device ends the open image first (ask_device does it), and the holder finds its image closed when it sends the next
// row. There is at most one open image, since beginning another is a device call.
#pragma once

#include "graphics/device.h"

class OpenImage {
 public:
  OpenImage() = default;
  ~OpenImage();  // ends an image that failed, so that the device is fit for what comes next
  OpenImage(const OpenImage&) = delete;
  OpenImage& operator=(const OpenImage&) = delete;

  // Offers the device an image and answers its refusal. A fill pattern is open even when refused.
  int begin(ImageRequest& request);
  bool is_open() const { return psc->open_image == this; }
  // Sends a row to the open image, and answers the device's failure.
  int send_row(ImageRowRequest& request) const { return psc->device_proc(DEV_IMAGEROW, &request); }
  // Ends the image if it is open, and answers the device's failure.
  int end();
};
