/*
 * Receives numbered device calls and spreads them over the device modules, which share
 * device_state. Opening sets up the first page and loads the vector fonts, and closing ends the
 * picture and frees them. Drawing goes through paint, which leaves out unselected pages and has a
 * picture ready before it sends anything.
 */
#include "filter/writer_device.h"

#include "filter/device_fonts.h"
#include "filter/device_images.h"
#include "filter/device_pages.h"
#include "filter/device_paths.h"
#include "filter/device_state.h"
#include "filter/device_text.h"
#include "filter/host_messages.h"
#include "filter/vector_fonts.h"
#include "streams/current_import.h"

namespace {

int open_device(DevCaps& caps) {
  caps.flags |= DCAP_INTENSITY;
  if (G_Opts->device_fonts) caps.flags |= DCAP_EMBEDDED_FONTS;
  caps.default_clip = device_state.extent;
  caps.page_size = comment_page_size();
  device_state.font = {};
  // The number is set before psdv_pagesel and psdv_pagebegin are called, so both begin with page
  // 1.
  device_state.page_number = 1;
  psdv_pagesel();
  if (device_state.page_selected && psdv_pagebegin()) return 1;
  // Missing or damaged vector fonts fail the opening.
  return VFntInit();
}

// A page that an error has cut short is ended as it stands, so the writer keeps what it got of it. So is a page that
// the document drew on and never showed, and the host hears of that one, as the document may have been cut short.
int close_device() {
  // Has to be asked before end_picture, while the unfinished page can still be told.
  if (device_state.picture_open) {
    message(G_Interp, VEK_MESSAGE_PAGE_NOT_SHOWN, intptr_t{device_state.page_number}, intptr_t{0});
  }
  end_picture();
  VFntEnd();
  return 0;
}

int serve_font(FontRequest& request) {
  // A query that brings a font dictionary must pass psdv_stdencoding, else it fails without a
  // search.
  if (request.kind == FontAction::kQuery && request.font_dictionary && !psdv_stdencoding(request)) return 1;
  if (request.kind != FontAction::kSelect) return find_device_font(request);
  select_device_font(request);
  // The choice is recorded either way, but sent to the writer only inside an open picture.
  if (device_state.picture_open) send_font();
  return 0;
}

// Record follows from the send function, and the cast does not check it, so serve must pair a code
// with the function for that code's record.
template <class Record>
int paint(void (*send)(const Record&), const void* record) {
  // Answers success, so the interpreter runs on through pages that the host did not ask for.
  if (!device_state.page_selected) return 0;
  if (need_picture()) return 1;
  send(*static_cast<const Record*>(record));
  return 0;
}

int serve(int code, void* argument) {
  switch (code) {
    // Opening passes the address of a pointer to the capabilities, where other calls pass the
    // record itself.
    case DEV_OPEN: return open_device(**static_cast<DevCaps**>(argument));
    case DEV_PAGE: return static_cast<const PageRequest*>(argument)->show ? show_page() : 0;
    case DEV_CLOSE: return close_device();
    case DEV_CLIP: set_clip(*static_cast<const ClipRequest*>(argument)); return 0;
    case DEV_POLYLINE: return paint(send_polyline, argument);
    case DEV_POLYGON: return paint(send_polygon, argument);
    case DEV_FONT: return serve_font(*static_cast<FontRequest*>(argument));
    case DEV_TEXT: return paint(send_text, argument);
    case DEV_GLYPH: answer_glyph(*static_cast<GlyphRequest*>(argument)); return 0;
    case DEV_IMAGEBEGIN:
      // Unlike paint, an unselected page still reaches begin_image, only without a picture.
      if (device_state.page_selected && need_picture()) return 1;
      return begin_image(*static_cast<const ImageRequest*>(argument));
    case DEV_IMAGEROW: return add_image_row(*static_cast<const ImageRowRequest*>(argument));
    case DEV_IMAGEEND: end_image(); return 0;
    case DEV_FILLRESET: reset_fill(); return 0;
    // Codes not listed count as success.
    default: return 0;
  }
}

}  // namespace

[[gnu::hot]] int psdvtobz(int code, void* argument) {
  return serve_device_call([&] { return serve(code, argument); });
}
