/*
 * Opens and closes the writer's pictures as the document's pages go by, and skips pages that the
 * host did not select. need_picture leads to psdv_pagebegin, which describes the picture, may pass
 * on the raw PostScript and then repeats the clip and font kept in device_state. show_page ends
 * the picture, moves the page number on and works out the selection again.
 */
#include "filter/device_pages.h"

#include <algorithm>
#include <cmath>

#include "base/poll.h"
#include "filter/device_images.h"
#include "filter/device_paths.h"
#include "filter/device_state.h"
#include "filter/device_text.h"
#include "filter/setup_escapes.h"
#include "streams/current_import.h"
#include "streams/file_stream.h"
#include "streams/ps_input.h"

namespace {

// 25.4 mm / 400, so an inch holds 400 units.
constexpr double kMillimetresPerUnit = 0.0635;
constexpr int16_t kLeftOnBaseline[] = {1, 4};
constexpr double kNoAlignmentOffsets[] = {0, 0};

void describe_picture() {
  const IntBox& extent = device_state.extent;
  const TobzPoint rectangle[] = {writer_point(extent.x0, extent.y0), writer_point(extent.x1, extent.y1)};
  const TobzValue edges[] = {rectangle[0].x, rectangle[0].y, rectangle[1].x, rectangle[1].y};
  to_writer<cgiVdcExtent>(rectangle);
  to_writer<cgiScalingMode>(TOBZ_SCALING_METRIC, &kMillimetresPerUnit);
  SetViewport(*G_Interp, false, edges, TOBZ_SCALING_METRIC);
  to_writer<cgiSlot53>(3);
}

void send_default_attributes() {
  to_writer<cgiLineCap>(TOBZ_CAP_BUTT);
  to_writer<cgiLineJoin>(TOBZ_JOIN_MITER);
  to_writer<cgiInteriorStyle>(TOBZ_INTERIOR_SOLID);
  to_writer<cgiSlot165>(kLeftOnBaseline, kNoAlignmentOffsets);
}

bool wants_raw_postscript() {
  int16_t answer = 0;
  to_writer<cgiEscapeInquiry>(TOBZ_ESCAPE_RAW_POSTSCRIPT, &answer);
  return answer == TOBZ_RAW_ACCEPTED && G_Opts->send_postscript == 1;
}

void send_state_in_force() {
  DeviceClip& clip = device_state.clip;
  // Either may be unset when the first picture begins, before the document has chosen a clip or
  // font.
  if (clip.known) send_clip({clip.levels, clip.path.outline()});
  if (device_state.font.selected) send_font();
}

// Answers whether all of it came.
bool send_raw_pieces(FFs& input, int64_t length) {
  uint8_t piece[TOBZ_RAW_PIECE];
  while (length > 0) {
    // The minimum is taken in 64 bits before narrowing to int. A short read only means another
    // turn; no bytes at all means the input ended early.
    const int count = input.ffsRead(piece, static_cast<int>(std::min<int64_t>(length, sizeof piece)));
    if (count <= 0) return false;
    to_writer<cgiRawData>(static_cast<int16_t>(count), piece);
    poll_bytes(count);
    length -= count;
  }
  return true;
}

}  // namespace

void psdv_pagesel() {
  const std::span pages(G_Opts->selected_pages, G_Opts->selected_page_count);
  // Page numbers above 32767 are stored as negative values: -25536 stands for page 40000.
  const auto is_current = [](int16_t page) { return static_cast<uint16_t>(page) == device_state.page_number; };
  device_state.page_selected = pages.empty() || std::any_of(pages.begin(), pages.end(), is_current);
}

int psdv_pagebegin() {
  if (const int code = BeginPic(*G_Interp, PageName(device_state.page_number).text)) return abort_import(code);
  describe_picture();
  if (const int code = BeginPicBody(*G_Interp)) return abort_import(code);
  // Set only when both calls have succeeded, so end_picture never ends a picture that failed to
  // begin.
  device_state.picture_open = true;
  send_default_attributes();
  if (wants_raw_postscript() && SendRawEPSData()) return report_and_abort(VEK_ERROR_BAD_INPUT);
  send_state_in_force();
  return 0;
}

void end_picture() {
  // May still send rows and the end of a bitmap, so the picture has to be open here.
  drop_image();
  device_state.image_fill = false;
  if (std::exchange(device_state.picture_open, false)) EndPic(*G_Interp);
}

int show_page() {
  // A blank page gets a picture only when the document has counted it.
  const bool is_counted = device_state.page_number <= device_state.page_count;
  // A failure returns before the page number moves on. An unmarked page 4 of a document that
  // counts 3 gets no picture.
  if (device_state.page_selected && is_counted && need_picture()) return 1;
  end_picture();
  // Added in 64 bits, so the highest number stays put instead of overflowing.
  device_state.page_number = saturate<int32_t>(int64_t{device_state.page_number} + 1);
  psdv_pagesel();
  return 0;
}

void set_clip(const ClipRequest& clip) {
  DeviceClip& kept = device_state.clip;
  kept.known = true;
  // Copied because pictures that begin later need the clip again, through send_state_in_force.
  kept.levels.assign(clip.levels.begin(), clip.levels.end());
  kept.path.points.assign(clip.outline.points.begin(), clip.outline.points.end());
  kept.path.kinds.assign(clip.outline.kinds.begin(), clip.outline.kinds.end());
  if (device_state.picture_open) send_clip(clip);
}

int SendRawEPSData() {
  // Answers 0 when there is nothing to send, as for an input that cannot be opened, and the import
  // goes on.
  if (device_state.page_count != 1 || device_state.page_number != 1) return 0;
  const Ref<FFs> input = postscript_of(open_import_input(device_state.input_name), 0, nullptr);
  if (!input) return 0;

  const float* box = device_state.comment_box;
  // Rounded outwards so that no mark is cut off: 10.4 to 99.2 becomes 10 to 100.
  const TobzPoint rectangle[] = {writer_point(std::floor(box[0]), std::floor(box[1])),
                                 writer_point(std::ceil(box[2]), std::ceil(box[3]))};
  const auto length = saturate<uint32_t>(input->ffsLength());
  to_writer<cgiRawDataBegin>(rectangle, length, TOBZ_RAW_POSTSCRIPT);
  const bool complete = send_raw_pieces(*input, length);
  // Sent even after a short read, so that the raw section is closed before psdv_pagebegin aborts.
  to_writer<cgiRawDataEnd>();
  return !complete;
}
