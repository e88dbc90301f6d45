// What the import driver and the two devices share. A device is a bare procedure, so this is one global record, which
// every import starts afresh and empties when it ends.
#pragma once

#include <vek/status.h>
#include <vek/writer.h>

#include <array>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "filter/writer_library.h"
#include "graphics/device.h"
#include "graphics/path/path.h"
#include "streams/current_import.h"

// Writer glyph codes (vek/glyph_codes.h) by character code.
using GlyphCodes = std::array<uint16_t, kEncodingSize>;

// The font of the last select, and what follows from it. Sizes are those of an em, in device units.
struct DeviceFont {
  bool selected = false;
  bool sent = false;  // the writer has its attributes and tables
  int32_t id = 0;
  PSMatrix matrix = {};
  float char_width = 0;
  float char_height = 0;
  float angle = 0;  // of the baseline, in radians
  GlyphNames names = {};
  GlyphCodes codes = {};
  std::optional<GlyphWidths> embedded_widths;
};

// The clip in force, kept for pictures that have yet to begin.
struct DeviceClip {
  bool known = false;
  std::vector<ClipLevel> levels;
  IntPath path;
};

// The image whose rows are arriving.
struct DeviceImage {
  enum class Route { kNone, kIgnored, kBitmap, kPattern };

  Route route = Route::kNone;
  ImageMode mode = ImageMode::kMask;
  int32_t source_width = 0;
  int32_t next_row = 0;
  // The samples that go to the writer, and the device positions of their corners in the order of ImageRequest.
  int32_t first_column = 0, first_row = 0;
  int32_t width = 0, height = 0;
  std::array<Point, 4> corners = {};
  int32_t band_start = 0;
  int32_t rows_per_band = 0;
  int32_t rows_collected = 0;
  size_t row_bytes = 0;
  std::vector<uint8_t> rows;
};

// A step in sending an outline: a run of lines or curves that starts on point `first`, or without points the start of
// a subpath.
struct OutlineStep {
  uint32_t first;
  uint16_t count;
  bool curved;
};

struct TobzDeviceState {
  // From the driver.
  bool driver_running = false;
  bool has_box_pass = false;
  bool in_output_pass = false;
  const char* input_name = "";
  float comment_box[4] = {};  // in points
  IntBox extent = {};         // in the output pass it lies within the writer's range
  int32_t page_count = 0;

  // From the bounding-box device.
  int32_t counted_pages = 0;
  IntBox marked_box = {};
  std::optional<IntBox> document_clip;  // around a clip that the document has set

  // The host code that has ended the import behind the document's back, or 0.
  int abort_code = 0;

  int32_t page_number = 0;
  bool page_selected = false;
  bool picture_open = false;
  bool image_fill = false;  // polygons are filled with the pattern of the last image
  DeviceFont font;
  DeviceClip clip;
  DeviceImage image;

  // The widths that the writer has answered, by font id and glyph code.
  std::vector<std::vector<std::optional<int16_t>>> measured_widths;

  // The steps of an outline's kinds, and the work that sending them reports in all.
  struct PlannedSteps {
    std::vector<PathKind> kinds;
    std::vector<OutlineStep> steps;
    int64_t work = 0;
  };

  // Buffers that keep their room from one call to the next.
  std::vector<TobzPoint> run;
  PlannedSteps steps;

  // The steps of recent areas, found by their kinds: a page's glyphs come again and again, and their kinds with them.
  std::vector<PlannedSteps> planned_steps;
  // Once polygons with numbered kinds have come (FillPolygon), the number of the kinds in each of those slots, or 0.
  std::vector<uint64_t> slot_numbers;
  // Where the steps of numbered kinds were found last, by the number's remainder: a slot of planned_steps that still
  // holds the number holds those kinds, and the kinds need neither their hash nor a comparison.
  struct NumberedSteps {
    uint64_t kinds_number = 0;
    size_t slot = 0;
  };
  std::vector<NumberedSteps> numbered_steps;
  // The last outline that a polygon sent, with its steps and its points as the writer takes them. A glyph's edge
  // follows its fill with the very same points, which then need neither the range check nor the conversion again.
  struct SentArea {
    std::vector<IntPoint> points;  // the first `kept`
    size_t size = 0;
    size_t kept = 0;  // `size` for an area without a number, whose points a stroke compares; 0 for any other
    std::vector<TobzPoint> converted;
    // The outline's kinds and steps: one of the planned ones, or `own` for kinds too long to be kept there. Null when
    // the outline lay beyond the writer's range.
    const PlannedSteps* plan = nullptr;
    PlannedSteps own;
    uint64_t fill_number = 0;  // that of the fill that sent it, or 0
  } sent_area;
  std::string text;
};

extern TobzDeviceState device_state;

// A box in points as one in the writer's 400 units to the inch.
IntBox box_in_device_units(const float points[4]);

// The width and height of the comment's box, which `currentpagedevice` gives as PageSize, so that a document that
// compares it with its clip finds them alike. Without a comment they are those of the box that stands in for it.
Point comment_page_size();

// Ends the import with a host code that has been reported, if it needs to be. A failing device call alone would be a
// PostScript error, which the document could catch; this cancels the run too. Answers 1, a device's failure.
int abort_import(int code);

// The same, after reporting the code unless it is the host's own cancellation.
int report_and_abort(int code);

// Asks the host and the writer whether to go on, and aborts the import if not. Answers nonzero once it is aborted.
// Both devices ask before every call, so it is inline.
inline int check_for_abort() {
  if (device_state.abort_code) return 1;
  const int code = chk_esc(*G_Interp);
  return code ? report_and_abort(code) : 0;
}

// What both devices do around each call: check first, and take want of memory for the end of the import.
template <class Body>
int serve_device_call(Body&& body) {
  if (device_state.driver_running && check_for_abort()) return 1;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return report_and_abort(VEK_ERROR_NO_RESOURCES);
  }
}
