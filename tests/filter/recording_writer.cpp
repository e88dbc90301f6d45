// A picture writer that draws nothing and writes down its calls.

#include <vek/library.h>
#include <vek/writer.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iterator>
#include <sstream>

#include "runtime/export.h"
#include "tests/filter/recording.h"

namespace {

struct Context {
  UnxSharedLib** record = &library;
  UnxSharedLib* library = nullptr;
  Recording before_opening;
  Recording* recording = &before_opening;
  int16_t pending_error = 0;
  uint16_t codes[TOBZ_TEXT_TABLE_SIZE] = {};
  TobzFuncTable table = {};
};

Context& self(void* context) { return *static_cast<Context*>(context); }

struct Points {
  const TobzPoint* points;
  int count;
};

struct Hex {
  const uint8_t* bytes;
  int count;
};

void print(std::ostream& out, intmax_t number) { out << number; }
void print(std::ostream& out, const int16_t* number) { out << *number; }
void print(std::ostream& out, const double* number) { out << std::setprecision(4) << *number; }
void print(std::ostream& out, const char* text) { out << '(' << text << ')'; }

void print(std::ostream& out, const TobzColor* color) {
  for (int i = 0; i < 4; ++i) out << (i ? "/" : "") << int{color->components[i].value};
}

void print(std::ostream& out, Points list) {
  for (int i = 0; i < list.count; ++i)
    out << (i ? " " : "") << list.points[i].x.integer << ',' << list.points[i].y.integer;
}

// Every slot that is recorded without a function of its own takes its points in pairs.
void print(std::ostream& out, const TobzPoint* points) { print(out, Points{points, 2}); }

void print(std::ostream& out, Hex data) {
  for (int i = 0; i < data.count; ++i) out << std::hex << data.bytes[i] / 16 << data.bytes[i] % 16 << std::dec;
}

template <class... Arguments>
void record(void* context, const char* slot, Arguments... arguments) {
  std::ostringstream line;
  line << slot;
  ((line << ' ', print(line, arguments)), ...);
  Recording& recording = *self(context).recording;
  recording.calls.push_back(line.str());
  int16_t& pending = self(context).pending_error;
  if (!pending && recording.failing_slot == slot) pending = recording.failure;
  if (!pending && recording.harmless_slot == slot) pending = TOBZ_ERROR_HARMLESS;
}

int cell_bytes(int width, int height, int precision) {
  return ((precision == TOBZ_CELLS_RGB ? width * 3 : (width + 7) / 8) + 3) / 4 * 4 * height;
}

template <int kSlot>
void serve(TobzFuncTable& table, typename TobzSlot<kSlot>::Proc function) {
  table.slots[kSlot] = reinterpret_cast<TobzProc>(function);
}

#define RECORD_AS_IS(name) serve<cgi##name>(table, [](void* c, auto... arguments) { record(c, #name, arguments...); })

void serve_plain_slots(TobzFuncTable& table) {
  // clang-format off
  RECORD_AS_IS(Slot316); RECORD_AS_IS(Slot305); RECORD_AS_IS(Slot29); RECORD_AS_IS(Slot252); RECORD_AS_IS(Close);
  RECORD_AS_IS(BeginPicture); RECORD_AS_IS(VdcExtent); RECORD_AS_IS(ScalingMode); RECORD_AS_IS(Viewport);
  RECORD_AS_IS(Slot53); RECORD_AS_IS(BeginPictureBody); RECORD_AS_IS(EndPicture); RECORD_AS_IS(Slot165);
  RECORD_AS_IS(BeginFigure); RECORD_AS_IS(EndFigure); RECORD_AS_IS(NewRegion); RECORD_AS_IS(LineWidth);
  RECORD_AS_IS(LineColour); RECORD_AS_IS(LineCap); RECORD_AS_IS(LineJoin); RECORD_AS_IS(FillColour);
  RECORD_AS_IS(FillRule); RECORD_AS_IS(InteriorStyle); RECORD_AS_IS(ClipRectangle); RECORD_AS_IS(ClipIndicator);
  RECORD_AS_IS(BeginClipRegion); RECORD_AS_IS(EndClipRegion); RECORD_AS_IS(ClipRegionIndicator);
  RECORD_AS_IS(TextFontIndex); RECORD_AS_IS(CharHeight); RECORD_AS_IS(CharExpansion); RECORD_AS_IS(CharSpacing);
  RECORD_AS_IS(CharOrientation); RECORD_AS_IS(TextColour); RECORD_AS_IS(SelectWidthTable);
  RECORD_AS_IS(SelectCodeTable); RECORD_AS_IS(AuxColour); RECORD_AS_IS(Transparency); RECORD_AS_IS(EndBitmap);
  RECORD_AS_IS(PatternSize); RECORD_AS_IS(PatternIndex); RECORD_AS_IS(RawDataBegin); RECORD_AS_IS(RawDataEnd);
  // clang-format on
}

void serve_life_cycle(TobzFuncTable& table) {
  serve<cgiOpen>(table, [](void* c, const char* second, const char* first, int, uintptr_t word, HostStatus*) {
    Recording& recording = *reinterpret_cast<Recording*>(word);
    recording.calls = self(c).before_opening.calls;
    self(c).recording = &recording;
    record(c, "Open", second, first);
    return recording.open_result;
  });
  serve<cgiCloseFinal>(table, [](void* c) {
    record(c, "CloseFinal");
    return self(c).recording->final_result;
  });
  serve<cgiTerminate>(table, [](void* c) -> int16_t {
    record(c, "Terminate");
    delete &self(c);
    return 0;
  });
  serve<cgiInquireError>(table, [](void* c, const int32_t*, int32_t* found, int16_t* error) {
    *found = error[0] = self(c).pending_error;
    error[1] = 0;
  });
  serve<cgiClearError>(table, [](void* c) { self(c).pending_error = 0; });
  serve<cgiEscapeInquiry>(table, [](void* c, int escape, int16_t* answer) {
    record(c, "EscapeInquiry", escape);
    *answer = self(c).recording->accepts_raw_postscript ? TOBZ_RAW_ACCEPTED : 0;
  });
  serve<cgiRawData>(table, [](void* c, int16_t count, const uint8_t* bytes) {
    record(c, "RawData", count);
    self(c).recording->raw_data.append(bytes, bytes + count);
  });
}

void serve_drawing(TobzFuncTable& table) {
  serve<cgiPolyline>(table, [](void* c, int16_t count, const TobzPoint* at) {
    record(c, "Polyline", Points{at, count});
  });
  serve<cgiPolyBezier>(table, [](void* c, const int16_t* count, const TobzPoint* at, const int16_t*) {
    record(c, "PolyBezier", Points{at, *count});
  });
  serve<cgiBeginBitmap>(table, [](void* c, const TobzPoint* corners, const int16_t* size, const int16_t* precision,
                                  int16_t, int16_t, const int16_t*, int16_t transparent) {
    record(c, "BeginBitmap", Points{corners, 3}, size[0], size[1], precision, transparent);
  });
  serve<cgiCellArray>(table, [](void* c, const TobzPoint* corners, const int16_t* size, const int16_t* precision,
                                int16_t, const uint8_t* cells) {
    record(c, "CellArray", Points{corners, 3}, size[0], size[1], Hex{cells, cell_bytes(size[0], size[1], *precision)});
  });
  serve<cgiPatternTable>(table, [](void* c, const int16_t* index, const int16_t* width, const int16_t* height,
                                   const int16_t* precision, const uint8_t* cells) {
    record(c, "PatternTable", index, width, height, Hex{cells, cell_bytes(*width, *height, *precision)});
  });
}

// A font list is recorded by its length and last name, a width table by the width of "A", and a text with the glyph
// code of its first byte.
void serve_text(TobzFuncTable& table) {
  serve<cgiFontList>(
      table, [](void* c, int16_t count, const char* const* names) { record(c, "FontList", count, names[count - 1]); });
  serve<cgiWidthTable>(table, [](void* c, const int16_t*, int, const int16_t*, const TobzValue* widths) {
    record(c, "WidthTable", widths[int{'A'}].integer);
  });
  serve<cgiCodeTable>(table, [](void* c, int16_t, int, int, const int16_t* count, const uint16_t* codes) {
    record(c, "CodeTable");
    std::copy_n(codes, *count, self(c).codes);
  });
  serve<cgiText>(table, [](void* c, const TobzPoint* origin, int, const char* text) {
    record(c, "Text", Points{origin, 1}, text, self(c).codes[static_cast<uint8_t>(text[0])]);
  });
  serve<cgiInquireTextExtent>(table, [](void*, const TobzPoint*, const double* expansion, const double*,
                                        const int16_t* height, const TobzPoint*, int, const int16_t*,
                                        const TobzTextRecord*, int, const TobzPoint*, const char*, TobzPoint* answer) {
    answer[1].x.integer = 0;
    answer[2].x.integer = std::lround(*height / TOBZ_HEIGHT_FACTOR * kRecordedGlyphWidth / 1000 * *expansion);
  });
}

void* open_context(uintptr_t) {
  auto* context = new Context;
  for (const auto fill : {serve_plain_slots, serve_life_cycle, serve_drawing, serve_text}) fill(context->table);
  return context;
}

const TobzFuncTable* table_of(void* context) { return &self(context).table; }

const UnxProcEntry kEntries[] = {
    {"C_OpenCGI", 1, 0, reinterpret_cast<void*>(open_context)},
    {"C_GetTOBZAddr", 2, 0, reinterpret_cast<void*>(table_of)},
};

}  // namespace

VEK_EXPORT void fltLoadPointers(UnxSharedLib* library) {
  library->count = std::size(kEntries);
  library->entries = kEntries;
}
