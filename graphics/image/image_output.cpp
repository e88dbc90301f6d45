#include "graphics/image/image_output.h"

#include "base/trap.h"
#include "graphics/color/device_color.h"
#include "graphics/image/image_runs.h"
#include "graphics/paint/fill.h"
#include "graphics/paint/stroke.h"
#include "graphics/path/clip.h"
#include "graphics/path/geometry.h"
#include "runtime/numeric.h"

namespace {

constexpr std::array<PathKind, 5> kQuadrilateral = {PATH_MOVETO, PATH_LINETO, PATH_LINETO, PATH_LINETO, PATH_LINETO};

}  // namespace

int ImageOutput::begin() {
  PSMatrix inverse;
  if (psinvmtx(image_.matrix, &inverse)) return 1;
  to_device_ = psconcat(inverse, gxs->ctm);
  if (mode_ == ImageMode::kMask && paint_color(&mask_color_)) return 1;
  image_fill_ = std::exchange(psc->image_fill, 0);
  output_off_ = gxs->output_off;
  emulated_ = !image_fill_ && !device_can_draw();
  if (!emulated_ && !output_off_) open(image_.height);
  return 0;
}

// Once something has come between the rows and ended the image, each row is an image of its own.
int ImageOutput::put_row(Bytes row) {
  const bool own_image = !emulated_ && !output_off_ && !open_image_.is_open();
  if (own_image) open(1);
  const bool failed = emulated_ ? draw_runs(row) : open_image_.is_open() && send_row(row);
  ++y_;
  return failed || (own_image && end());
}

int ImageOutput::end() { return open_image_.end() && fail(PSERR_UNREGISTERED); }

bool ImageOutput::device_can_draw() const {
  return gxc->has(mode_ == ImageMode::kMask ? DCAP_IMAGEMASK : DCAP_IMAGE) && !clip_is_emulated();
}

IntPoint ImageOutput::device_point(int32_t x, int32_t y) const {
  return truncated(pstrans(to_device_, to_point({x, y})));
}

// Offers the device so many of the next rows as one image. What it refuses is emulated.
void ImageOutput::open(int32_t row_count) {
  const int32_t width = image_.width;
  const int32_t last = y_ + row_count;
  const std::array corners = {device_point(0, y_), device_point(width, y_), device_point(0, last),
                              device_point(width, last)};
  ImageRequest request{mode_, mask_color_, width, row_count, corners, image_fill_};
  emulated_ = open_image_.begin(request) && !image_fill_;
}

int ImageOutput::send_row(Bytes row) {
  ImageRowRequest request{image_.width, row};
  return open_image_.send_row(request) && fail(PSERR_UNREGISTERED);
}

int ImageOutput::draw_runs(Bytes row) {
  ImageRun run;
  while (ps_imgrun(mode_, row, image_.width, &run)) {
    poll_work();
    if (draw_run(run.start, run.end, mode_ == ImageMode::kMask ? mask_color_ : run.color)) return 1;
  }
  return 0;
}

// The outline closes the hairline gaps between neighbours, and shows a run that is smaller than a device unit.
int ImageOutput::draw_run(int32_t start, int32_t end, const DevColor& color) {
  const IntPoint first = device_point(start, y_);
  std::array filled = {first, device_point(end, y_), device_point(end, y_ + 1), device_point(start, y_ + 1), first};
  std::array stroked = filled;  // filling may change its points
  FillPolygon polygon{.color = color, .outline = {filled, kQuadrilateral}};
  PolyLine line{.color = color, .outline = {stroked, kQuadrilateral}};
  return pspoly(polygon) || psline(line);
}
