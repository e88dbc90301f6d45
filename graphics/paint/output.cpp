/*
 * Sends marks to the device in its own resolutions, and bounds the area that emulation has to
 * cover.
 */
#include "graphics/paint/output.h"

#include <algorithm>

#include "graphics/path/clip.h"
#include "graphics/path/geometry.h"

namespace {

// The whole range of the 16-bit coordinates that pictures are written in.
constexpr int64_t kEmulatedMargin = 1 << 16;

int32_t rescaled(int64_t coordinate, int32_t output_scale) {
  // The product is 64 bits wide, and the max keeps a scale of zero from dividing.
  return saturate<int32_t>(coordinate * kUnitOutputScale / std::max(output_scale, 1));
}

}  // namespace

[[gnu::hot]] int send_mark(DeviceCode code, void* record, std::span<IntPoint> points) {
  poll_work();
  if (!has_unit_output_scale()) {
    // The points are overwritten, so sending the same ones twice would scale them twice.
    for (IntPoint& point : points) {
      point = {rescaled(point.x, gxs->x_output_scale), rescaled(point.y, gxs->y_output_scale)};
    }
  }
  return gxs->output_off ? 0 : send_to_device(code, record);
}

IntBox emulated_area() {
  const std::optional<IntBox> bounds = clip_bounds();
  // No clip, or an empty one, leaves the margin around a default box.
  const auto [x0, y0, x1, y1] = bounds && !is_empty(*bounds) ? *bounds : IntBox{};
  return {saturate<int32_t>(x0 - kEmulatedMargin), saturate<int32_t>(y0 - kEmulatedMargin),
          saturate<int32_t>(x1 + kEmulatedMargin), saturate<int32_t>(y1 + kEmulatedMargin)};
}
