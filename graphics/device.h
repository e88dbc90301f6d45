// The protocol between the interpreter and its output device.
//
// The interpreter never draws. It reduces painting to calls of one procedure, each with a code and a record, and
// emulates whatever the device's capabilities rule out. A record and what it points to are the sender's and last only
// for the call. Coordinates lie on a square grid of the device's y resolution; only those of PolyLine and FillPolygon
// are rescaled to its own x resolution.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/matrix.h"
#include "interp/context.h"
#include "runtime/export.h"

enum DeviceCode : int {
  DEV_OPEN,        // DevCaps**, which the device may edit
  DEV_PAGE,        // PageRequest
  DEV_CLOSE,       // nothing
  DEV_PALETTE,     // PaletteRequest
  DEV_CLIP,        // ClipRequest
  DEV_POLYLINE,    // PolyLine
  DEV_POLYGON,     // FillPolygon
  DEV_FONT,        // FontRequest
  DEV_TEXT,        // TextRequest
  DEV_GLYPH,       // GlyphRequest
  DEV_IMAGEBEGIN,  // ImageRequest
  DEV_IMAGEEND,    // nothing
  DEV_IMAGEROW,    // ImageRowRequest
  DEV_FILLRESET,   // nothing
};

// Ends the open image, as graphics/image/open_image.h says, and answers the device's failure.
int end_open_image();

// Calls the device and answers what it answers. The device is promised that nothing comes between an image's begin
// and its end, so an open image is ended first.
inline int ask_device(DeviceCode code, void* record = nullptr) {
  if (psc->open_image && end_open_image()) return 1;
  return psc->device_proc(code, record);
}

// Calls the device; its failure is the error `unregistered`.
inline int send_to_device(DeviceCode code, void* record = nullptr) {
  return ask_device(code, record) ? fail(PSERR_UNREGISTERED) : 0;
}

// Four intensities from 0 to 255 in the device's colour model, or a pen index in the first.
using DevColor = std::array<uint16_t, 4>;

enum DevColorModel : int32_t { DEVMODEL_RGB = 2, DEVMODEL_CMYK = 3, DEVMODEL_GRAY = 4 };
enum DevClipMode : int32_t { DEVCLIP_NONE, DEVCLIP_RECT, DEVCLIP_PATH };

enum DevCapability : uint32_t {
  DCAP_BUTT_CAP = 1u << 31,
  DCAP_ROUND_CAP = 1u << 30,
  DCAP_SQUARE_CAP = 1u << 29,
  DCAP_MITER_JOIN = 1u << 28,
  DCAP_ROUND_JOIN = 1u << 27,
  DCAP_BEVEL_JOIN = 1u << 26,
  DCAP_INTENSITY = 1u << 25,        // takes colours, not pen indexes
  DCAP_IMAGE_INTENSITY = 1u << 24,  // the same for image rows
  DCAP_COLOR_TABLE = 1u << 23,      // lets the interpreter choose its pens
  DCAP_EVENODD = 1u << 22,
  DCAP_NONZERO = 1u << 21,
  DCAP_CLIP_CURVES = 1u << 20,
  DCAP_LINE_CURVES = 1u << 19,
  DCAP_POLY_CURVES = 1u << 18,
  DCAP_IMAGE = 1u << 17,
  DCAP_IMAGEMASK = 1u << 16,
  DCAP_MONO_IMAGE = 1u << 15,
  DCAP_FONTS = 1u << 14,
  DCAP_EMBEDDED_FONTS = 1u << 13,
  DCAP_TEXT = 1u << 12,
};

struct IntPoint {
  int32_t x;
  int32_t y;

  bool operator==(const IntPoint&) const = default;
};

struct IntBox {
  int32_t x0, y0, x1, y1;

  bool operator==(const IntBox&) const = default;
};

// What the device can take, read from "dvrdef.dat".
struct DevCaps {
  int32_t x_resolution = 0;  // dots per inch
  int32_t y_resolution = 0;
  int32_t page_height = 0;  // when not 0, y grows downwards from the top edge
  DevColorModel color_model{};
  DevColorModel image_color_model{};
  int32_t pen_count = 0;
  std::vector<DevColor> pens;
  int32_t dash_limit = 0;
  int32_t line_width_limit = 0;
  DevClipMode clip_mode = DEVCLIP_NONE;
  IntBox default_clip{};  // none when x0 and x1 are both 0
  Point page_size{};      // in points, as the document's box has it; none when 0, and `currentpagedevice` has its own
  uint32_t flags = 0;
  std::vector<std::string> font_names;

  bool has(DevCapability capability) const { return flags & capability; }
};

// The capabilities of the current context.
extern DevCaps* gxc;

// Reads a capability file into `gxc`; fields that it does not reach stay. Answers 1 when it cannot be read.
VEK_EXPORT int psgxcap(const char* file_name);

// Starts the device and sets the first graphics state. Answers 1 on failure.
int psgxini();

// A curve is three points of its kind: two control points and its end. A closed subpath ends with a line to its start.
enum PathKind : uint8_t { PATH_MOVETO, PATH_LINETO, PATH_CURVETO };

enum class FillRule : uint8_t { kNonzero, kEvenOdd };
enum class LineCap : uint8_t { kButt, kRound, kSquare };
enum class LineJoin : uint8_t { kMiter, kRound, kBevel };

// Data of the sender's that is bound to a range of a path's points, such as the text that `charpath` made them from.
struct PathAttachment {
  int32_t first;
  int32_t count;
  void* data;
  void (*free_data)(void* data);
  int (*clone_data)(const void* data, void** copy);  // answers 0 for success
};

// The points of a record, with one kind for each.
struct Outline {
  std::span<IntPoint> points;
  std::span<const PathKind> kinds;
  std::span<const PathAttachment> attachments = {};

  Outline part(size_t first, size_t count) const { return {points.subspan(first, count), kinds.subspan(first, count)}; }
};

struct PageRequest {
  bool show;  // the page is complete; otherwise it is to be cleared
  int32_t copies;
};

struct PaletteRequest {
  std::span<const DevColor> entries;
};

struct ClipLevel {
  bool not_rectangle;
  FillRule rule;
  IntBox box;     // the rectangle, or the bounds of any other shape
  int32_t first;  // the level's points within the clip path
  int32_t count;
};

// The clip is the intersection of the levels. Without any, the device does not clip.
struct ClipRequest {
  std::span<const ClipLevel> levels;
  Outline outline;
};

constexpr int kMaxDashCount = 16;

struct Dash {
  int32_t count = 0;  // 0 is a solid line
  std::array<float, kMaxDashCount> lengths{};
  float offset = 0;
};

struct PolyLine {
  int32_t width = 1;
  Dash dash = {};
  LineCap cap = LineCap::kButt;
  LineJoin join = LineJoin::kMiter;
  float miter_limit = 0;
  DevColor color{};
  Outline outline = {};
  // The number of the fill whose points these are, as they were when it was sent, or 0. A glyph's edge follows its
  // fill so, and a device that kept the fill's points need not compare them.
  uint64_t points_of_fill = 0;
};

// Every subpath is one closed contour.
struct FillPolygon {
  FillRule rule = FillRule::kNonzero;
  DevColor color{};
  Outline outline = {};
  // A number of its own for a fill whose points a line may follow with, or 0. No two fills have the same.
  uint64_t number = 0;
  // A number for the outline's sequence of kinds, or 0. Outlines with the same number have the very same kinds, and a
  // number is never given to other kinds, so a device that planned its work by the kinds may know them again by it.
  uint64_t kinds_number = 0;
};

constexpr int kEncodingSize = 256;

// The glyph name of each character code, or null. The texts are interned for the whole run, so equal pointers are equal
// names and different pointers different ones.
using GlyphNames = std::array<const char*, kEncodingSize>;

// The advance of each character code, in character space.
using GlyphWidths = std::array<Point, kEncodingSize>;

enum class FontAction { kQuery, kLoad, kSelect };

// The encoding that a device font comes with.
enum class BuiltInEncoding { kStandard, kSymbol, kDingbats };

struct FontRequest {
  FontAction kind;
  int32_t font_id = 0;  // answered by a load, given to a select
  const char* font_name = "";
  PSMatrix matrix = {};  // a load answers the font matrix; a select gives it times the CTM without translation
  const GlyphNames* encoding = nullptr;                            // select
  BuiltInEncoding built_in_encoding = BuiltInEncoding::kStandard;  // answered by a load
  IntBox font_box = {0, 0, 1000, 1000};       // answered by a load: around all glyphs, in character space
  const PixIndex* font_dictionary = nullptr;  // query and load of an embedded font
  const GlyphWidths* widths = nullptr;        // select of an embedded font
};

// A whole string in the selected font.
struct TextRequest {
  const char* glyph_name = nullptr;  // of `glyphshow`
  std::span<const uint8_t> bytes = {};
  DevColor color{};  // never a pen index
  IntPoint origin{};
  bool has_extras = false;  // whether the next three apply; both distances are in character space
  Point extra_each = {};    // after every character
  int32_t extra_character = 0;
  Point extra_after_character = {};
};

// The extra distance that follows a character of the string.
inline Point spacing_after(const TextRequest& text, uint8_t character) {
  if (!text.has_extras) return {};
  return character == text.extra_character ? text.extra_each + text.extra_after_character : text.extra_each;
}

// One glyph of the selected device font, answered in character space.
struct GlyphRequest {
  const char* glyph_name = nullptr;
  int32_t code = 0;  // kEncodingSize for a name that the encoding lacks
  bool outline_wanted = false;
  Point width = {};
  std::vector<IntPoint> points = {};
  std::vector<PathKind> kinds = {};
};

enum class ImageMode {
  kOneBit = -1,
  kMask = 0,        // one bit a sample, 1 paints
  kComponents = 1,  // a byte for each component of the image colour model
  kPens = 2,        // a 16-bit pen index for each sample
};

struct ImageRequest {
  ImageMode mode;
  DevColor color;  // of a mask
  int32_t width;
  int32_t height;
  std::array<IntPoint, 4> corners;  // of image-space (0, 0), (width, 0), (0, height) and (width, height)
  bool image_fill;
};

struct ImageRowRequest {
  int32_t width;
  std::span<const uint8_t> row;
};
