#include "filter/device_text.h"

#include <algorithm>
#include <cmath>

#include "base/poll.h"
#include "filter/device_fonts.h"
#include "filter/device_paths.h"
#include "filter/device_state.h"
#include "graphics/path/geometry.h"

namespace {

// How far the writer may place a character from its true position, along either axis, in device units.
constexpr double kPlacementTolerance = 1;

// No glyph reaches further from its origin than so many ems.
constexpr double kGlyphReach = 2;

DeviceFont& font = device_state.font;

// In double precision, because the errors of a long string add up.
Vector to_device(double x, double y) {
  const PSMatrix& m = font.matrix;
  return {m.a * x + m.c * y, m.b * x + m.d * y};
}
Vector to_device(Point distance) { return to_device(distance.x, distance.y); }

// An axis of character space as an orientation vector, which is as long as an em has units.
TobzPoint orientation_vector(Vector axis) {
  const double length = axis.length();
  if (!(length > 0)) return integer_point(kUnitsPerEm, 0);
  return writer_point(axis.x / length * kUnitsPerEm, axis.y / length * kUnitsPerEm);
}

// The unit vector along which the writer advances.
Vector writer_baseline() {
  const TobzPoint base = orientation_vector(to_device(1, 0));
  const Vector direction(base.x.integer, base.y.integer);
  return direction * (1 / std::max(std::hypot(direction.x, direction.y), 1.0));
}

double exact_height() { return font.char_height * TOBZ_HEIGHT_FACTOR; }
int16_t writer_height() { return std::max<int16_t>(saturate<int16_t>(exact_height()), 1); }

// The font size that the writer makes of that whole-unit height.
double writer_size() { return writer_height() / TOBZ_HEIGHT_FACTOR; }

double along_baseline(double width) { return width * font.char_width / kUnitsPerEm; }
int16_t table_width(int character) {
  return saturate<int16_t>(std::round(along_baseline((*font.embedded_widths)[character].x)));
}

void send_width_table() {
  TobzValue widths[kEncodingSize] = {};
  for (int character = 0; character < kEncodingSize; ++character) widths[character].integer = table_width(character);
  to_writer<cgiWidthTable>(by_address<int16_t>(TOBZ_TEXT_TABLE), 0, by_address<int16_t>(kEncodingSize), widths);
  to_writer<cgiSelectWidthTable>(by_address<int16_t>(TOBZ_TEXT_TABLE));
}

bool can_reach_extent(Vector origin) {
  const double reach = kGlyphReach * (font.char_width + font.char_height);
  const IntBox& extent = device_state.extent;
  return origin.x > extent.x0 - reach && origin.x < extent.x1 + reach && origin.y > extent.y0 - reach &&
         origin.y < extent.y1 + reach;
}

// For a glyph that is too large or starts too far away to be sent as text.
void fill_glyph(DeviceGlyph glyph, Vector origin, const DevColor& color) {
  if (!can_reach_extent(origin)) return;
  IntPath path = glyph_outline(glyph);
  for (IntPoint& point : path.points) point = (origin + to_device(point.x, point.y)).nearest();
  send_polygon({FillRule::kNonzero, color, path.outline()});
}

// Follows a string twice, as the interpreter advances and as the writer does, and cuts it where the two part.
class Typesetter {
 public:
  explicit Typesetter(const TextRequest& request)
      : request_(request), baseline_(writer_baseline()), position_(text_origin(request)) {
    const Vector extra = request.has_extras ? to_device(request.extra_each) : Vector();
    const double along = extra.dot(baseline_);
    if (std::isfinite(along)) gap_ = along;
    piece_.clear();
  }

  void set() {
    to_writer<cgiCharSpacing>(by_address(gap_ / writer_size()));
    for (const uint8_t character : request_.bytes) {
      const DeviceGlyph glyph = device_glyph(character, request_.glyph_name);
      place(glyph);
      advance(glyph, character);
      poll_work();
    }
    send_piece();
  }

 private:
  bool is_on_course() const {
    return std::abs(writer_position_.x - position_.x) <= kPlacementTolerance &&
           std::abs(writer_position_.y - position_.y) <= kPlacementTolerance;
  }

  void place(DeviceGlyph glyph) {
    const bool is_plain = GlyphText::is_plain(glyph);
    if (piece_.empty() || !is_plain || !is_on_course()) {
      send_piece();
      origin_ = position_.nearest();
      writer_position_ = origin_;
      if (!is_sendable_ || !is_in_writer_range(origin_)) return fill_glyph(glyph, position_, request_.color);
      if (!is_plain) return send_alone(glyph);
    }
    piece_.push_back(static_cast<char>(glyph.character));
  }

  void advance(DeviceGlyph glyph, uint8_t character) {
    const Point width = font.embedded_widths ? (*font.embedded_widths)[character] : Point{1.0f * glyph_width(glyph), 0};
    const double writer_width = font.embedded_widths ? table_width(character) : along_baseline(width.x);
    writer_position_ = writer_position_ + baseline_ * (writer_width + gap_);
    position_ = position_ + to_device(width) + to_device(spacing_after(request_, character));
  }

  void send(const char* text) const { to_writer<cgiText>(by_address(writer_point(origin_.x, origin_.y)), 1, text); }

  void send_alone(DeviceGlyph glyph) const {
    if (glyph.code != 0) send(GlyphText(glyph).text());
  }

  void send_piece() {
    if (!piece_.empty()) send(piece_.c_str());
    piece_.clear();
  }

  const TextRequest& request_;
  const Vector baseline_;
  const bool is_sendable_ = exact_height() <= INT16_MAX && std::isfinite(font.char_width);
  Vector position_;
  Vector writer_position_;
  double gap_ = 0;  // the part of each character's extra distance that the writer's spacing can say
  std::string& piece_ = device_state.text;
  IntPoint origin_{};
};

}  // namespace

void psdv_textattr() {
  // The expansion also makes up for the rounding of the height, so that a long line ends where it should.
  to_writer<cgiCharExpansion>(by_address(std::isfinite(font.char_width) ? font.char_width / writer_size() : 1));
  to_writer<cgiCharSpacing>(by_address(0.0));
  to_writer<cgiCharHeight>(by_address(writer_height()));
  const TobzPoint vectors[] = {orientation_vector(to_device(0, 1)), orientation_vector(to_device(1, 0))};
  to_writer<cgiCharOrientation>(vectors);
}

void send_font() {
  to_writer<cgiTextFontIndex>(by_address<int16_t>(font.id + 1));
  psdv_textattr();
  if (font.embedded_widths) send_width_table();
  send_code_table();
  font.sent = true;
}

void send_text(const TextRequest& request) {
  to_writer<cgiTextColour>(by_address(psdv_color(request.color)));
  to_writer<cgiTransparency>(1);
  Typesetter(request).set();
}
