/*
 * Keeps psc->open_image pointing at the one image under way, from an accepted begin to its end.
 */
#include "graphics/image/open_image.h"

#include "base/trap.h"

OpenImage::~OpenImage() {
  if (is_open()) trap_guard(1, [this] { return end(); });
}

int OpenImage::begin(ImageRequest& request) {
  const int refused = ask_device(DEV_IMAGEBEGIN, &request);
  if (!refused || request.image_fill) psc->open_image = this;
  return refused;
}

int OpenImage::end() {
  if (!is_open()) return 0;
  // Cleared before the call, so an end that fails is not sent again.
  psc->open_image = nullptr;
  return psc->device_proc(DEV_IMAGEEND, nullptr);
}

int end_open_image() { return psc->open_image->end(); }
