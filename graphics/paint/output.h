// What fills and strokes share on their way to the device.
#pragma once

#include "graphics/device.h"
#include "graphics/gstate.h"

// Whether the device's resolutions are those of the square grid, so that send_mark leaves the points as they are.
inline bool has_unit_output_scale() {
  return gxs->x_output_scale == kUnitOutputScale && gxs->y_output_scale == kUnitOutputScale;
}

// Rescales the points of a record, in place, to the device's own resolutions, and sends it unless output is off.
int send_mark(DeviceCode code, void* record, std::span<IntPoint> points);

// The area for which rows and dashes are worked out, so that they cost nothing where no page can reach. It is far wider
// than the clip, since a device that measures a picture looks beyond that.
IntBox emulated_area();
