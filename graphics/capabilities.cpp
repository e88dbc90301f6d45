// The capability file, and the start of the device.

#include <algorithm>
#include <optional>
#include <string>

#include "base/trap.h"
#include "graphics/color/device_color.h"
#include "graphics/gstate.h"
#include "interp/data_lines.h"
#include "runtime/numeric.h"
#include "runtime/text.h"
#include "streams/file_stream.h"

// This must point to a record before psgxcap or psgxini runs, since both write through it and
// neither allocates one.
DevCaps* gxc;

namespace {

constexpr int kMaxListedPens = 256;
constexpr size_t kMaxFontNames = 64;
constexpr IntBox kDefaultRectangle{0, 0, 100, 100};  // for the sides that its line leaves out

// The file gives one yes-or-no line for each entry, in this order, so reordering the table changes
// what existing files mean.
constexpr DevCapability kFlagOrder[] = {
    DCAP_BUTT_CAP,   DCAP_ROUND_CAP,   DCAP_SQUARE_CAP,      DCAP_MITER_JOIN,  DCAP_ROUND_JOIN,
    DCAP_BEVEL_JOIN, DCAP_INTENSITY,   DCAP_IMAGE_INTENSITY, DCAP_COLOR_TABLE, DCAP_EVENODD,
    DCAP_NONZERO,    DCAP_CLIP_CURVES, DCAP_LINE_CURVES,     DCAP_POLY_CURVES, DCAP_IMAGE,
    DCAP_IMAGEMASK,  DCAP_MONO_IMAGE,  DCAP_FONTS,           DCAP_TEXT,
};

// Spaces alone are skipped, so a line that starts with a tab counts as holding a value. The null
// character stands for an empty or all-space line.
char first_character(std::string_view line) {
  const size_t start = line.find_first_not_of(' ');
  return start == line.npos ? '\0' : line[start];
}

// Whether a line is blank or a comment.
bool psgxskip(std::string_view line) { return first_character(line) == '\0' || first_character(line) == ';'; }

// The next line that holds a value.
std::optional<std::string> psgxline(FFs& file) {
  std::optional<std::string> line = psldline(file);
  while (line && psgxskip(*line)) line = psldline(file);
  return line;
}

// The readers of one value line: an integer, a colour model, yes or no, a pen, and a rectangle.
int32_t psgxint(std::string_view line) { return leading_integer(take_field(&line)); }

// The match is exact and in capitals; another word, or none, means RGB.
DevColorModel psgxmodel(std::string_view line) {
  const std::string_view word = take_field(&line);
  return word == "CMYK" ? DEVMODEL_CMYK : word == "GRAY" ? DEVMODEL_GRAY : DEVMODEL_RGB;
}

bool psgxyes(std::string_view line) { return to_lower(first_character(line)) == 'y'; }

// Intensities are pinned to 16 bits: 70000 becomes 65535 and -5 becomes 0.
DevColor psgxpal(std::string_view line) {
  DevColor pen;
  for (uint16_t& intensity : pen) intensity = saturate<uint16_t>(leading_integer(take_field(&line)));
  return pen;
}

// Fields fill the sides in order, so a line of "10 20" gives 10, 20, 100, 100.
IntBox psgxrect(std::string_view line) {
  IntBox box = kDefaultRectangle;
  for (int32_t* side : {&box.x0, &box.y0, &box.x1, &box.y1}) {
    if (const std::string_view field = take_field(&line); !field.empty()) *side = leading_integer(field);
  }
  return box;
}

// Clamping comes before the cast, so a number outside the known modes becomes the nearest of the
// two end modes.
DevClipMode clip_mode_of(std::string_view line) {
  return static_cast<DevClipMode>(std::clamp<int32_t>(psgxint(line), DEVCLIP_NONE, DEVCLIP_PATH));
}

// Answers false, with the field as it was, at the end of the file.
template <class Field>
bool read_value(FFs& file, Field* field, Field (*parse)(std::string_view)) {
  const std::optional<std::string> line = psgxline(file);
  if (line) *field = parse(*line);
  return line.has_value();
}

// Pens beyond the table's room are read and dropped.
bool read_pens(FFs& file, DevCaps* caps) {
  // A negative count announces a number of pens without listing them: -3 reads no pen lines and
  // sets pen_count to 3. A count of 300 consumes 300 lines and keeps 256, which leaves the next
  // read at the dash limit.
  int32_t count;
  if (!read_value(file, &count, psgxint)) return false;
  caps->pens.clear();
  DevColor pen;
  for (int i = 0; i < count && read_value(file, &pen, psgxpal); ++i) {
    if (i < kMaxListedPens) caps->pens.push_back(pen);
  }
  // The negation is done in 64 bits because the lowest 32-bit integer has no positive counterpart;
  // saturation then makes it the highest.
  caps->pen_count = saturate<int32_t>(count > 0 ? std::ssize(caps->pens) : -int64_t{count});
  return true;
}

// Flags whose lines are absent at the end of the file keep their earlier state, as do bits that
// the table does not name.
bool read_flags(FFs& file, DevCaps* caps) {
  for (const DevCapability flag : kFlagOrder) {
    bool yes;
    if (!read_value(file, &yes, psgxyes)) return false;
    caps->flags = yes ? caps->flags | flag : caps->flags & ~flag;
  }
  return true;
}

void read_font_names(FFs& file, DevCaps* caps) {
  caps->font_names.clear();
  // Reading goes on to the end of the file, one name to a line; names past the limit are dropped.
  while (const std::optional<std::string> line = psgxline(file)) {
    std::string_view fields = *line;
    if (caps->font_names.size() < kMaxFontNames) caps->font_names.emplace_back(take_field(&fields));
  }
}

int read_capabilities(const char* file_name, DevCaps* caps) {
  const Ref<FFs> stream = FFSBASE_New(file_name, FFS_READ);
  if (!stream) return 1;
  FFs& file = *stream;
  // The file has no keys, so the order of these reads is its format. The chain stops at the first
  // value that is absent, and the fields after it keep what they held. A short file still answers
  // 0; failure to open it answers 1.
  if (read_value(file, &caps->x_resolution, psgxint) && read_value(file, &caps->y_resolution, psgxint) &&
      read_value(file, &caps->page_height, psgxint) && read_value(file, &caps->color_model, psgxmodel) &&
      read_value(file, &caps->image_color_model, psgxmodel) && read_pens(file, caps) &&
      read_value(file, &caps->dash_limit, psgxint) && read_value(file, &caps->line_width_limit, psgxint) &&
      read_value(file, &caps->clip_mode, clip_mode_of) && read_value(file, &caps->default_clip, psgxrect) &&
      read_flags(file, caps)) {
    read_font_names(file, caps);
  }
  return 0;
}

// psclrtable has to succeed before the listed pens are sent.
int download_pens() {
  if (psclrtable()) return 1;
  PaletteRequest request{gxc->pens};
  return ask_device(DEV_PALETTE, &request);
}

}  // namespace

// The values go over those already in the record, so whatever the file leaves out survives from
// before.
int psgxcap(const char* file_name) {
  return trap_guard(1, [file_name] { return read_capabilities(file_name, gxc); });
}

int psgxini() {
  if (psgxcap("dvrdef.dat")) return 1;
  DevCaps* caps = gxc;
  // The device gets the address of a local pointer to the record, so it can change the record's
  // fields, while storing another pointer there would not move gxc.
  if (ask_device(DEV_OPEN, &caps)) return 1;
  // Tested after the open, so that a resolution changed by the device is covered too.
  if (gxc->x_resolution <= 0 || gxc->y_resolution <= 0) return 1;
  // Pens are sent just to a device that has a colour table and does not take intensities.
  if (!gxc->has(DCAP_INTENSITY) && gxc->has(DCAP_COLOR_TABLE) && download_pens()) return 1;
  psgsini(gxs);
  return 0;
}
