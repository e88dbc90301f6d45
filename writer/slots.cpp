// The writer as a library: its entry table, and the slot table that leads from C calls to the Writer.

#include <vek/library.h>

#include <cstdlib>
#include <iterator>
#include <new>
#include <type_traits>

#include "runtime/export.h"
#include "runtime/guard.h"
#include "writer/writer.h"

namespace {

// What the caller knows as the context. It stores its library record through the first word.
struct Context {
  UnxSharedLib** library_word = &library;
  UnxSharedLib* library = nullptr;
  Writer writer;
};

template <int kSlot, auto kMember, typename Result, typename... Arguments>
Result call_writer(void* context, Arguments... arguments) {
  Writer& writer = static_cast<Context*>(context)->writer;
  writer.forget_open_path();
  try {
    if constexpr (!std::is_void_v<Result>) return (writer.*kMember)(arguments...);
    (writer.*kMember)(arguments...);
    writer.check_output(kSlot);
  } catch (const std::bad_alloc&) {
    writer.out_of_memory(kSlot);
  }
  return static_cast<Result>(TOBZ_ERROR_NO_MEMORY);
}

// A run that does not go on in the open path, drawn out of line: the quick route then needs no registers of its own.
template <int kSlot, auto kMember, typename... Arguments>
[[gnu::noinline]] void draw_other_run(void* context, Arguments... arguments) {
  call_writer<kSlot, kMember, void>(context, arguments...);
  static_cast<Context*>(context)->writer.find_open_path();
}

// A run that goes on in the open path is drawn without the rest of call_writer(), as it can neither fail nor write.
template <int kSlot, auto kGoesOn, auto kMember, typename... Arguments>
void draw_run(void* context, Arguments... arguments) {
  if (!(static_cast<Context*>(context)->writer.*kGoesOn)(arguments...)) {
    draw_other_run<kSlot, kMember>(context, arguments...);
  }
}

// A slot that only keeps a value, or answers one, can neither fail nor write, and so needs nothing of call_writer().
template <auto kMember, typename Result, typename... Arguments>
Result call_plain(void* context, Arguments... arguments) noexcept {
  static_assert(noexcept((std::declval<Writer&>().*kMember)(arguments...)));
  return (static_cast<Context*>(context)->writer.*kMember)(arguments...);
}

// A slot that only switches a part of the clip on or off, which can neither fail nor write, but may change whether a
// run goes on in the open path. The filter sends every part of the clip again whenever it may have changed.
template <auto kMember, typename... Arguments>
void call_switch(void* context, Arguments... arguments) noexcept {
  static_assert(noexcept((std::declval<Writer&>().*kMember)(arguments...)));
  Writer& writer = static_cast<Context*>(context)->writer;
  writer.forget_open_path();
  (writer.*kMember)(arguments...);
}

// A line attribute ends the open stroke; while none is open, it is only kept.
template <int kSlot, auto kMember, typename... Arguments>
void set_line_attribute(void* context, Arguments... arguments) {
  Writer& writer = static_cast<Context*>(context)->writer;
  if (writer.only_keeps_line_attribute()) return (writer.*kMember)(arguments...);
  call_writer<kSlot, kMember, void>(context, arguments...);
}

template <typename Result, typename... Arguments>
Result do_nothing(void*, Arguments...) {
  return Result();
}

int16_t terminate_writer(void* context) {
  static_cast<Context*>(context)->~Context();
  std::free(context);
  return 0;
}

// Each function is converted to its slot's declared type first, so the compiler checks them against each other.
class SlotTable : public TobzFuncTable {
 public:
  SlotTable() : TobzFuncTable{} {
    serve_lifetime();
    serve_paths();
    serve_text();
    serve_images();
    // These say nothing that an SVG file could use.
    ignore<cgiSlot29, cgiSlot53, cgiSlot165, cgiSlot252, cgiSlot305, cgiSlot316, cgiViewport, cgiCloseFinal>();
    ignore<cgiRawDataBegin, cgiRawData, cgiRawDataEnd>();
  }

 private:
  template <int kSlot>
  void set(typename TobzSlot<kSlot>::Proc function) {
    slots[kSlot] = reinterpret_cast<TobzProc>(function);
  }

  template <int kSlot, auto kMember>
  void serve() {
    set<kSlot>(call_writer<kSlot, kMember>);
  }

  template <int kSlot, auto kMember>
  void serve_plain() {
    set<kSlot>(call_plain<kMember>);
  }

  template <int kSlot, auto kMember>
  void serve_switch() {
    set<kSlot>(call_switch<kMember>);
  }

  template <int kSlot, auto kMember>
  void serve_line_attribute() {
    set<kSlot>(set_line_attribute<kSlot, kMember>);
  }

  template <int... kSlots>
  void ignore() {
    (set<kSlots>(do_nothing), ...);
  }

  void serve_lifetime() {
    serve<cgiOpen, &Writer::open>();
    serve<cgiClose, &Writer::close>();
    set<cgiTerminate>(terminate_writer);
    serve_plain<cgiInquireError, &Writer::inquire_error>();
    serve_plain<cgiClearError, &Writer::clear_error>();
    serve_plain<cgiEscapeInquiry, &Writer::inquire_escape>();
    serve<cgiBeginPicture, &Writer::begin_picture>();
    serve_plain<cgiVdcExtent, &Writer::set_extent>();
    serve_plain<cgiScalingMode, &Writer::set_scaling>();
    serve<cgiBeginPictureBody, &Writer::begin_body>();
    serve<cgiEndPicture, &Writer::end_picture>();
  }

  void serve_paths() {
    set<cgiPolyline>(draw_run<cgiPolyline, &Writer::goes_on_with_lines, &Writer::polyline>);
    set<cgiPolyBezier>(draw_run<cgiPolyBezier, &Writer::goes_on_with_curves, &Writer::poly_bezier>);
    serve<cgiBeginFigure, &Writer::begin_figure>();
    serve<cgiEndFigure, &Writer::end_figure>();
    serve<cgiNewRegion, &Writer::new_region>();
    serve_line_attribute<cgiLineWidth, &Writer::set_line_width>();
    serve_line_attribute<cgiLineColour, &Writer::set_line_color>();
    serve_line_attribute<cgiLineCap, &Writer::set_line_cap>();
    serve_line_attribute<cgiLineJoin, &Writer::set_line_join>();
    serve_plain<cgiFillColour, &Writer::set_fill_color>();
    serve_plain<cgiFillRule, &Writer::set_fill_rule>();
    serve_plain<cgiInteriorStyle, &Writer::set_interior_style>();
    serve<cgiClipRectangle, &Writer::set_clip_rectangle>();
    serve_switch<cgiClipIndicator, &Writer::enable_clip_rectangle>();
    serve<cgiBeginClipRegion, &Writer::begin_clip_region>();
    serve<cgiEndClipRegion, &Writer::end_clip_region>();
    serve_switch<cgiClipRegionIndicator, &Writer::enable_clip_region>();
  }

  void serve_text() {
    serve<cgiFontList, &Writer::set_font_list>();
    serve_plain<cgiTextFontIndex, &Writer::select_font>();
    serve_plain<cgiCharHeight, &Writer::set_height>();
    serve_plain<cgiCharExpansion, &Writer::set_expansion>();
    serve_plain<cgiCharSpacing, &Writer::set_spacing>();
    serve_plain<cgiCharOrientation, &Writer::set_orientation>();
    serve_plain<cgiTextColour, &Writer::set_text_color>();
    serve<cgiWidthTable, &Writer::set_width_table>();
    serve_plain<cgiSelectWidthTable, &Writer::select_width_table>();
    serve<cgiCodeTable, &Writer::set_code_table>();
    serve_plain<cgiSelectCodeTable, &Writer::select_code_table>();
    serve<cgiText, &Writer::draw_text>();
    serve<cgiInquireTextExtent, &Writer::inquire_text_extent>();
  }

  void serve_images() {
    serve_plain<cgiAuxColour, &Writer::set_auxiliary_color>();
    serve_plain<cgiTransparency, &Writer::set_transparency>();
    serve<cgiBeginBitmap, &Writer::begin_bitmap>();
    serve<cgiCellArray, &Writer::cell_array>();
    serve<cgiEndBitmap, &Writer::end_bitmap>();
    serve<cgiPatternTable, &Writer::set_pattern>();
    serve_plain<cgiPatternSize, &Writer::set_pattern_size>();
    serve_plain<cgiPatternIndex, &Writer::select_pattern>();
  }
};

const SlotTable kSlotTable;

// If memory ran out while the library was loading, there is no room even for an exception. So none is thrown here.
void* C_OpenCGI(uintptr_t) {
  void* const block = std::malloc(sizeof(Context));
  if (!block) return nullptr;
  void* const context = memory_guard<void*>(nullptr, [block] { return new (block) Context; });
  if (!context) std::free(block);
  return context;
}

const TobzFuncTable* C_GetTOBZAddr(void*) { return &kSlotTable; }

uint16_t UnLoadTOBZ(UnxSharedLib*) { return 0; }

const UnxProcEntry kEntries[] = {
    {"C_OpenCGI", 1, 0, reinterpret_cast<void*>(C_OpenCGIProc{C_OpenCGI})},
    {"C_GetTOBZAddr", 2, 0, reinterpret_cast<void*>(C_GetTOBZAddrProc{C_GetTOBZAddr})},
    {"UnLoadTOBZ", 3, 0, reinterpret_cast<void*>(UnLoadTOBZProc{UnLoadTOBZ})},
};

}  // namespace

VEK_EXPORT void fltLoadPointers(UnxSharedLib* library) {
  if (!library) return;
  library->count = std::size(kEntries);
  library->entries = kEntries;
}
