// The contract between the filter and a picture writer. A writer is a library whose entry table (<vek/library.h>)
// offers three functions; they hand out a context and a table of numbered slots, and every slot takes the context
// first. Attribute slots set state that later drawing slots use, and that state lasts from one picture to the next,
// except for the clip, which every picture begins without.
//
// Coordinates ("VDC") are 16-bit integers with y upwards. No slot keeps a pointer that it was given. A slot that
// returns nothing reports a failure by leaving an error pending, for cgiInquireError to find.
#ifndef VEK_WRITER_H
#define VEK_WRITER_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

struct HostStatus;
struct UnxSharedLib;

// One number in an eight-byte field. Only cgiViewport may be given the real form.
typedef union TobzValue {
  int16_t integer;
  double real;
} TobzValue;

// A point or a vector. A rectangle is two of them: lower left, then upper right.
typedef struct TobzPoint {
  TobzValue x;
  TobzValue y;
} TobzPoint;

static_assert(sizeof(TobzPoint) == 16 && offsetof(TobzPoint, y) == 8, "TobzPoint layout");

enum { TOBZ_COLOR_KIND = 2, TOBZ_COLOR_TINT = 100 };

typedef struct TobzComponent {
  uint8_t value;
  uint8_t reserved[3];
} TobzComponent;

// A colour: cyan, magenta, yellow and black, each from 0 (no ink) to 255. Red is 255 - min(255, cyan + black).
typedef struct TobzColor {
  uint32_t kind;  // TOBZ_COLOR_KIND
  uint16_t tint;  // TOBZ_COLOR_TINT
  uint8_t reserved_6[2];
  uint32_t zero_8;
  uint16_t zero_12;
  uint8_t reserved_14[2];
  uint32_t zero_16;
  TobzComponent components[4];
} TobzColor;

static_assert(offsetof(TobzColor, tint) == 4 && offsetof(TobzColor, zero_8) == 8 && offsetof(TobzColor, zero_12) == 12,
              "TobzColor layout");
static_assert(offsetof(TobzColor, zero_16) == 16 && offsetof(TobzColor, components) == 20 && sizeof(TobzColor) == 36,
              "TobzColor layout");

// The font that cgiInquireTextExtent measures in.
typedef struct TobzTextRecord {
  int16_t font_index;
  uint8_t reserved[66];
} TobzTextRecord;

static_assert(sizeof(TobzTextRecord) == 68, "TobzTextRecord layout");

// What a host may point the writer-open word at, to name its output without a limit on the length and to follow what
// is written. It must stay valid until the import ends; either function may be null.
typedef struct TobzOutput {
  const char* name;       // stands in for cgiOpen's output name
  int32_t name_is_plain;  // nonzero: a "%d" in it is just text
  void* data;
  // Asked before a file is begun; 0 refuses it, which is TOBZ_ERROR_CREATE.
  int (*may_write)(void* data, const char* path);
  // Told of each picture that is complete (system_error 0) or could not be written (an errno value).
  void (*finished)(void* data, int32_t page, const char* path, int system_error);
} TobzOutput;

// Writer error numbers, with the host code that each becomes. Any other number becomes 26.
enum {
  TOBZ_ERROR_UNSUPPORTED = 20,    // 65
  TOBZ_ERROR_SEQUENCE = 21,       // 12: a call out of order, such as a picture begun while the writer is not open
  TOBZ_ERROR_LAST_SEQUENCE = 26,  // 12, like those in between
  TOBZ_ERROR_HARMLESS = 76,       // 0: the import goes on
  TOBZ_ERROR_VALUE = 161,         // 13: a value out of range
  TOBZ_ERROR_LAST_VALUE = 166,    // 13, like those in between
  TOBZ_ERROR_DATA = 168,          // 25: malformed data
  TOBZ_ERROR_NO_MEMORY = 300,     // 27
  TOBZ_ERROR_LIMIT = 301,         // 23: more than the writer can hold
  TOBZ_ERROR_READ = 302,          // 14, or 9 when it concerns the font list
  TOBZ_ERROR_CREATE = 303,        // 15: an output file cannot be made
  TOBZ_ERROR_WRITE = 304,         // 19: an output file cannot be written
  TOBZ_ERROR_CLOSE = 305,         // 19: an output file cannot be completed
  TOBZ_ERROR_CANCELLED = 901      // 61
};

enum { TOBZ_SLOT_COUNT = 341 };

typedef void (*TobzProc)(void);

// The writer's functions by slot number; each is called as the type declared for its slot below.
typedef struct TobzFuncTable {
  TobzProc slots[TOBZ_SLOT_COUNT];
} TobzFuncTable;

// "C_OpenCGI": a new context, or null without memory. Its first word points to a record whose first word is the
// caller's, for the library's UnxSharedLib*. The argument is not used.
typedef void* (*C_OpenCGIProc)(uintptr_t word);
// "C_GetTOBZAddr": the slot table.
typedef const TobzFuncTable* (*C_GetTOBZAddrProc)(void* context);
// "UnLoadTOBZ": 0 when the caller is to unload the library.
typedef uint16_t (*UnLoadTOBZProc)(struct UnxSharedLib* library);

// TOBZ_SLOT declares `name` as the slot's number and `nameProc` as its function type.
#define TOBZ_SLOT_NAMES(number, name, result, ...) \
  enum { name = number };                          \
  typedef result (*name##Proc)(__VA_ARGS__)

#ifdef __cplusplus
template <int kSlot>
struct TobzSlot;

#define TOBZ_SLOT(number, name, ...)          \
  TOBZ_SLOT_NAMES(number, name, __VA_ARGS__); \
  template <>                                 \
  struct TobzSlot<number> {                   \
    using Proc = name##Proc;                  \
  }

// A slot's function under its own type: tobz_slot<cgiEndPicture>(table)(context).
template <int kSlot>
typename TobzSlot<kSlot>::Proc tobz_slot(const TobzFuncTable* table) {
  return reinterpret_cast<typename TobzSlot<kSlot>::Proc>(table->slots[kSlot]);
}
#else
#define TOBZ_SLOT TOBZ_SLOT_NAMES
#endif

// ---- Opening, closing and errors ----

// Offers the host's three strings, before anything else.
TOBZ_SLOT(316, cgiSlot316, void, void* context, const char* first, const char* second, const char* third);
// Opens the writer and answers a writer error or 0. `output_name` (the import's second name) names the pictures: each
// "%d" becomes the page number; without one the first picture takes the name as it is, and later ones get "-PAGE"
// before the extension. `open_word` is 0 or the address of a TobzOutput.
TOBZ_SLOT(303, cgiOpen, int16_t, void* context, const char* output_name, const char* first_name, int zero,
          uintptr_t open_word, struct HostStatus* status);
// Repeats the output name after cgiOpen.
TOBZ_SLOT(305, cgiSlot305, void, void* context, const char* output_name);
// Follows the first font list, with 0.
TOBZ_SLOT(29, cgiSlot29, void, void* context, int zero);
// Announces the output pass, with 1.
TOBZ_SLOT(252, cgiSlot252, void, void* context, int one);
// Closes the writer. A picture that was begun and not ended is discarded, which is no error.
TOBZ_SLOT(306, cgiClose, void, void* context);
// Follows cgiClose or a failed opening; answers a writer error of its own or 0.
TOBZ_SLOT(307, cgiCloseFinal, int16_t, void* context);
// Frees the context; answers 0.
TOBZ_SLOT(308, cgiTerminate, int16_t, void* context);
// *wanted is 1. Sets *found; when it is nonzero, error[0] is the oldest pending error and error[1] the slot that raised
// it. The error stays pending.
TOBZ_SLOT(300, cgiInquireError, void, void* context, const int32_t* wanted, int32_t* found, int16_t error[2]);
// Forgets the pending error. A picture that an error has spoilt stays spoilt.
TOBZ_SLOT(301, cgiClearError, void, void* context);

// ---- Pictures ----

// Begins a picture; the number at the end of its name ("Page 3") is its page. An unended picture is discarded.
TOBZ_SLOT(5, cgiBeginPicture, void, void* context, const char* name);
// The rectangle that the picture shows.
TOBZ_SLOT(58, cgiVdcExtent, void, void* context, const TobzPoint rectangle[2]);
// With TOBZ_SCALING_METRIC, *factor is the size of a unit in millimetres.
enum { TOBZ_SCALING_METRIC = 1 };
TOBZ_SLOT(51, cgiScalingMode, void, void* context, int16_t mode, const double* factor);
// Where the extent goes on the output; the filter repeats the extent.
TOBZ_SLOT(310, cgiViewport, void, void* context, const TobzPoint rectangle[2]);
// Precedes the body, with 3.
TOBZ_SLOT(53, cgiSlot53, void, void* context, int three);
// Ends the description of the picture and starts its file. Drawing outside a body is ignored.
TOBZ_SLOT(6, cgiBeginPictureBody, void, void* context);
// Completes the picture; only now does its file appear. A failure is left pending.
TOBZ_SLOT(7, cgiEndPicture, void, void* context);

// ---- Paths ----
// Polylines and curves are "runs". Between cgiBeginFigure and cgiEndFigure they outline an area, between
// cgiBeginClipRegion and cgiEndClipRegion a clip region; anywhere else they are stroked.
//
// A stroke lasts until a line attribute is set, even to its old value, or anything else is drawn. Within it, a run
// that starts where the last one ended is joined to it, and a chain of runs that ends at its start is closed.

// Straight lines through `count` points.
TOBZ_SLOT(96, cgiPolyline, void, void* context, int16_t count, const TobzPoint* points);
// Cubic curves: a start point and three more points for each. *degree is 3.
TOBZ_SLOT(139, cgiPolyBezier, void, void* context, const int16_t* count, const TobzPoint* points,
          const int16_t* degree);
TOBZ_SLOT(191, cgiBeginFigure, void, void* context);
// Fills the figure, with the colour, rule and interior style in force now.
TOBZ_SLOT(192, cgiEndFigure, void, void* context);
// The next run starts a new subpath. Without it, the runs of a figure or a clip region are connected by straight lines.
TOBZ_SLOT(193, cgiNewRegion, void, void* context);

// In whole units, with the fraction cut off. 1 is also the thinnest line that can be seen.
TOBZ_SLOT(149, cgiLineWidth, void, void* context, const int16_t* width);
TOBZ_SLOT(150, cgiLineColour, void, void* context, const TobzColor* color);
enum { TOBZ_CAP_BUTT = 0, TOBZ_CAP_ROUND = 1, TOBZ_CAP_SQUARE = 2 };
TOBZ_SLOT(234, cgiLineCap, void, void* context, int16_t cap);
// A miter has a limit of TOBZ_MITER_LIMIT: where it would reach out further than that many half widths, a bevel is
// painted.
enum { TOBZ_MITER_LIMIT = 10 };
enum { TOBZ_JOIN_MITER = 0, TOBZ_JOIN_ROUND = 1, TOBZ_JOIN_BEVEL = 2 };
TOBZ_SLOT(235, cgiLineJoin, void, void* context, int16_t join);

TOBZ_SLOT(170, cgiFillColour, void, void* context, const TobzColor* color);
enum { TOBZ_FILL_EVEN_ODD = 0, TOBZ_FILL_NONZERO = 1 };
TOBZ_SLOT(253, cgiFillRule, void, void* context, int rule);
enum { TOBZ_INTERIOR_SOLID = 1, TOBZ_INTERIOR_PATTERN = 2 };
TOBZ_SLOT(169, cgiInteriorStyle, void, void* context, int style);

// ---- Clipping ----
// What is drawn is confined to the rectangle, when that is on, and to every region that is on. Switching costs nothing
// until something is drawn.

enum { TOBZ_CLIP_REGIONS = 10, TOBZ_REGION_OFF = 1, TOBZ_REGION_ON = 2 };
TOBZ_SLOT(78, cgiClipRectangle, void, void* context, const TobzPoint rectangle[2]);
// Switches the rectangle on (1) or off (0).
TOBZ_SLOT(79, cgiClipIndicator, void, void* context, int on);
// Redefines a region, 1 to TOBZ_CLIP_REGIONS. One without runs lets nothing through.
TOBZ_SLOT(18, cgiBeginClipRegion, void, void* context, const int16_t* region);
// The region takes the fill rule in force now.
TOBZ_SLOT(19, cgiEndClipRegion, void, void* context);
TOBZ_SLOT(92, cgiClipRegionIndicator, void, void* context, const int16_t* region, const int16_t* state);

// ---- Text ----
// The font size is the character height / TOBZ_HEIGHT_FACTOR. Each character advances along the base vector by
//
//   font size * (width / 1000 * expansion + spacing)
//
// where width is its glyph's true width in thousandths, as "fg.dat" gives it by glyph code. A selected width table
// replaces the first term. The height is a whole number, so a caller that wants long strings to end exactly where the
// unrounded size would put them makes up for the rounding in the expansion.

#define TOBZ_HEIGHT_FACTOR 0.71

// Replaces the font list; font index k + 1 is names[k]. A name is one of the 32 built-in "Family:Face" names, the
// PostScript name of one of those fonts, or any other family, which is measured as Helvetica.
TOBZ_SLOT(40, cgiFontList, void, void* context, int16_t count, const char* const* names);
// Selects a font, and deselects the width table and the code table.
TOBZ_SLOT(156, cgiTextFontIndex, void, void* context, const int16_t* index);
// Text of height 0 or less draws nothing.
TOBZ_SLOT(161, cgiCharHeight, void, void* context, const int16_t* height);
// Stretches glyphs and their widths along the base vector; 1 is the natural shape.
TOBZ_SLOT(158, cgiCharExpansion, void, void* context, const double* expansion);
// Room added after every character, as a fraction of the font size. It may be negative and is not expanded.
TOBZ_SLOT(159, cgiCharSpacing, void, void* context, const double* spacing);
// The up vector, then the base vector. Only their directions count: they are those of the glyphs' y and x axes, and
// need not be perpendicular, so text may be slanted or mirrored.
TOBZ_SLOT(162, cgiCharOrientation, void, void* context, const TobzPoint vectors[2]);
TOBZ_SLOT(160, cgiTextColour, void, void* context, const TobzColor* color);
// Sets the alignment, always to the left end of the baseline: {1, 4} and {0.0, 0.0}.
TOBZ_SLOT(165, cgiSlot165, void, void* context, const int16_t alignment[2], const double offsets[2]);

// There is one width table and one code table, both number 1, each with at most 256 entries.
enum { TOBZ_TEXT_TABLE = 1, TOBZ_TEXT_TABLE_SIZE = 256 };
// The advance of each byte from `first` (0) on, in VDC units along the baseline.
TOBZ_SLOT(337, cgiWidthTable, void, void* context, const int16_t* table, int first, const int16_t* count,
          const TobzValue* widths);
TOBZ_SLOT(338, cgiSelectWidthTable, void, void* context, const int16_t* table);
// The glyph code (<vek/glyph_codes.h>) of each byte from `first` (0) on; `kind` is 64. Code 0, like a glyph that the
// font lacks, draws nothing and has the width of ".notdef". Without a code table a font has its built-in encoding.
TOBZ_SLOT(339, cgiCodeTable, void, void* context, int16_t table, int kind, int first, const int16_t* count,
          const uint16_t* codes);
TOBZ_SLOT(340, cgiSelectCodeTable, void, void* context, int16_t table);

// Draws a string from the left end of its baseline; `is_final` is 1. Byte 0 ends the string, so its glyph can only be
// drawn through a code table that gives it to another byte.
TOBZ_SLOT(100, cgiText, void, void* context, const TobzPoint* origin, int is_final, const char* text);

// Measures a string with the attributes given here and the selected code table; a width table plays no part, and no
// picture is needed. The answer is the point where a next string would start, then the corners of the text's box: the
// start of the baseline, its end, and the two above those. Each is rounded to the nearest unit, so with height 1000,
// expansion 1 and an upright orientation, (answer[2].x - answer[1].x) * TOBZ_HEIGHT_FACTOR rounds to a glyph's width.
enum { TOBZ_EXTENT_POINTS = 5 };
TOBZ_SLOT(313, cgiInquireTextExtent, void, void* context, const TobzPoint extent[2], const double* expansion,
          const double* spacing, const int16_t* height, const TobzPoint orientation[2], int text_path,
          const int16_t* precision, const TobzTextRecord* font, int zero, const TobzPoint* origin, const char* text,
          TobzPoint answer[TOBZ_EXTENT_POINTS]);

// ---- Images ----
// Corners are P, Q, R: the first row runs from P to R, and the last row ends at Q. A size is columns, then rows. Every
// row of cells is padded to a multiple of four bytes. An RGB cell is three bytes. One-bit cells start at the high bit:
// 0 paints the fill colour, and 1 the auxiliary colour, or nothing when the image is transparent.

enum { TOBZ_CELLS_RGB = -24, TOBZ_CELLS_ONE_BIT = -32768, TOBZ_ROW_ALIGNMENT = 4 };
TOBZ_SLOT(76, cgiAuxColour, void, void* context, const TobzColor* color);
// 1 makes patterns transparent, and cell arrays outside a bitmap.
TOBZ_SLOT(77, cgiTransparency, void, void* context, int on);
// Begins an image whose rows follow, in order, in cell arrays; it takes the colours in force now. The three words
// after the precision are 1, 1 and 3.
TOBZ_SLOT(143, cgiBeginBitmap, void, void* context, const TobzPoint corners[3], const int16_t size[2],
          const int16_t* precision, int16_t packed, int16_t banded, const int16_t* order, int16_t transparent);
// Within a bitmap of the same width and precision, its next rows, which the bitmap's own corners place; otherwise an
// image by itself. `packed` is 1. Other things may be drawn between bands.
TOBZ_SLOT(107, cgiCellArray, void, void* context, const TobzPoint corners[3], const int16_t size[2],
          const int16_t* precision, int16_t packed, const uint8_t* cells);
// Ends the image; rows that never came are not painted.
TOBZ_SLOT(144, cgiEndBitmap, void, void* context);

// Defines the one pattern that the writer holds, in one-bit cells. Unlike an image's, its 1 bits paint the fill colour,
// and its 0 bits the auxiliary colour, or nothing when transparency is on.
TOBZ_SLOT(179, cgiPatternTable, void, void* context, const int16_t* index, const int16_t* width, const int16_t* height,
          const int16_t* precision, const uint8_t* cells);
// The height vector, then the width vector, of a tile. Tiles repeat from the origin; rows run along the width vector,
// and the first row lies at the tip of the height vector.
TOBZ_SLOT(180, cgiPatternSize, void, void* context, const TobzPoint vectors[2]);
// Selects the pattern for TOBZ_INTERIOR_PATTERN. With an index that is not defined, figures are solid.
TOBZ_SLOT(172, cgiPatternIndex, void, void* context, const int16_t* index);

// ---- Raw PostScript ----

enum { TOBZ_ESCAPE_RAW_POSTSCRIPT = 223, TOBZ_RAW_ACCEPTED = 3, TOBZ_RAW_POSTSCRIPT = 224, TOBZ_RAW_PIECE = 1024 };
// Sets *answer to TOBZ_RAW_ACCEPTED when the writer wants the document's own text, else to 0.
TOBZ_SLOT(259, cgiEscapeInquiry, void, void* context, int escape, int16_t* answer);
// `box` is in points, and `kind` is TOBZ_RAW_POSTSCRIPT.
TOBZ_SLOT(249, cgiRawDataBegin, void, void* context, const TobzPoint box[2], uint32_t byte_count, int kind);
// At most TOBZ_RAW_PIECE bytes.
TOBZ_SLOT(250, cgiRawData, void, void* context, int16_t count, const uint8_t* bytes);
TOBZ_SLOT(251, cgiRawDataEnd, void, void* context);

#undef TOBZ_SLOT
#undef TOBZ_SLOT_NAMES

#endif
