/*
 * Defines the record that both devices share, turns boxes in points into device units, and ends an
 * import by storing a code that check_for_abort then finds.
 */
#include "filter/device_state.h"

#include "base/poll.h"
#include "filter/host_messages.h"
#include "filter/writer_library.h"
#include "runtime/numeric.h"
#include "streams/current_import.h"

TobzDeviceState device_state;

constexpr double kPointsPerInch = 72;
constexpr double kUnitsPerInch = 400;

IntBox box_in_device_units(const float points[4]) {
  // The division is in double precision: 36 points give 0.5 inch and so 200 units.
  const auto units = [&](int i) { return saturate<int32_t>(points[i] / kPointsPerInch * kUnitsPerInch); };
  return {units(0), units(1), units(2), units(3)};
}

Point comment_page_size() {
  const float* const box = device_state.comment_box;
  return {box[2] - box[0], box[3] - box[1]};
}

int abort_import(int code) {
  // The first nonzero code stays, so a later failure cannot replace it.
  if (!device_state.abort_code) device_state.abort_code = code;
  request_cancel();
  return 1;
}

int report_and_abort(int code) {
  if (code != VEK_ERROR_CANCELLED) ulogen_error(*G_Interp, code);
  return abort_import(code);
}
