#include "writer/text.h"

#include <cmath>

#include "runtime/numeric.h"

namespace {

constexpr double kUnitsPerEm = 1000;
constexpr double kPlacingTolerance = 0.05;  // device units
constexpr double kLeastStretch = 1e-5;

struct Direction {
  explicit Direction(Point vector) {
    const double length = std::max(1.0, std::sqrt(1.0 * vector.x * vector.x + 1.0 * vector.y * vector.y));
    x = vector.x / length;
    y = vector.y / length;
  }
  double x, y;
};

// From the element's own space, where the text is upright and not stretched, to the file's.
Transform text_transform(const TextShape& shape, Point origin) {
  const Direction base(shape.base), up(shape.up);
  return {base.x * shape.expansion, -base.y * shape.expansion, -up.x, up.y, 1.0 * origin.x, 1.0 * origin.y};
}

bool is_translation(const Transform& transform) {
  return std::abs(transform.a - 1) < kLeastStretch && transform.b == 0 && transform.c == 0 && transform.d == 1;
}

void write_character(OutputFile& file, uint16_t unicode) {
  if (unicode == '&') {
    file << "&amp;";
  } else if (unicode == '<') {
    file << "&lt;";
  } else if (unicode == '>') {
    file << "&gt;";
  } else if (unicode < 0x80) {
    file << static_cast<char>(unicode);
  } else {
    if (unicode >= 0x800) file << static_cast<char>(0xE0 | unicode >> 12);
    file << static_cast<char>(unicode >= 0x800 ? 0x80 | (unicode >> 6 & 0x3F) : 0xC0 | unicode >> 6);
    file << static_cast<char>(0x80 | (unicode & 0x3F));
  }
}

// Symbol fonts are often installed with their own encoding in place of Latin-1, and would show another sign for these.
bool symbol_fonts_confuse(uint16_t unicode) {
  return unicode == u'©' || unicode == u'¬' || unicode == u'®' || unicode == u'×' || unicode == u'÷';
}

// Symbol draws the bar of a root sign behind its own advance; the overline that stands for it lies within.
double displacement(Glyph glyph) { return glyph.unicode == u'‾' ? glyph.width : 0; }

// Lays a string out along the x axis of its element.
class Line {
 public:
  Line(std::string_view text, const Font& font, const TextStyle& style)
      : text_(text),
        font_(font),
        style_(style),
        em_(style.shape.font_size() / kUnitsPerEm),
        spacing_(style.shape.spacing * style.shape.font_size() / style.shape.expansion) {}

  void write_attributes(OutputFile& file) const {
    bool has_blank = false;
    bool flows = !style_.widths.selected && !font_.is_symbolic();
    double width = 0;
    for (const char character : text_) {
      const Glyph glyph = style_.glyph(font_, character);
      has_blank |= glyph.unicode == ' ';
      flows &= glyph.unicode != 0;
      width += glyph.width;
    }
    // Browsers do not inherit this one.
    if (has_blank) file << " xml:space=\"preserve\"";
    if (text_.size() < 2) return;
    if (spacing_ != 0) {
      file.attribute("letter-spacing", spacing_);
    } else if (flows) {
      // Keeps the string to its room where the viewer has to substitute a font of other widths.
      file.attribute("textLength", width * em_);
    }
  }

  void write_characters(OutputFile& file, double start) const {
    double wanted = start;
    double flowing = start;  // where the viewer would put the next character
    bool in_span = false;
    for (const char character : text_) {
      const Glyph glyph = style_.glyph(font_, character);
      if (glyph.unicode) {
        if (font_.is_symbolic() || std::abs(wanted - flowing) > kPlacingTolerance) {
          file << (in_span ? "</tspan><tspan" : "<tspan");
          if (font_.is_symbolic() && symbol_fonts_confuse(glyph.unicode)) file.attribute("font-family", kSerifFamilies);
          file.attribute("x", wanted + displacement(glyph) * em_) << '>';
          flowing = wanted;
          in_span = true;
        }
        write_character(file, glyph.unicode);
        flowing += glyph.width * em_ + spacing_;
      }
      wanted += width_of(character, glyph) + spacing_;
    }
    if (in_span) file << "</tspan>";
  }

 private:
  double width_of(char character, Glyph glyph) const {
    if (!style_.widths.selected) return glyph.width * em_;
    return style_.widths.entries[static_cast<uint8_t>(character)] / style_.shape.expansion;
  }

  std::string_view text_;
  const Font& font_;
  const TextStyle& style_;
  double em_;  // the size of one unit of a glyph's width
  double spacing_;
};

}  // namespace

bool is_visible(std::string_view text, const Font& font, const TextStyle& style) {
  return style.shape.height > 0 && text_transform(style.shape, {}).is_invertible() &&
         std::ranges::any_of(text, [&](char character) { return style.glyph(font, character).unicode != 0; });
}

void write_text(OutputFile& file, Point origin, std::string_view text, const Font& font, const TextStyle& style) {
  const Transform transform = text_transform(style.shape, origin);
  const bool upright = is_translation(transform);
  file << "<text";
  if (upright) {
    file.attribute("x", origin.x).attribute("y", origin.y);
  } else {
    file.attribute("transform", transform);
  }
  const Line line(text, font, style);
  line.write_attributes(file);
  file << '>';
  line.write_characters(file, upright ? origin.x : 0);
  file << "</text>\n";
}

void text_extent(const TextShape& shape, Point origin, double width, size_t length, TobzPoint* answer) {
  const double advance =
      shape.font_size() * (width / kUnitsPerEm * shape.expansion + static_cast<double>(length) * shape.spacing);
  const Direction base(shape.base), up(shape.up);
  const auto add = [&](double along, double above) {
    answer->x.integer = saturate<int16_t>(std::round(origin.x + base.x * along + up.x * above));
    answer->y.integer = saturate<int16_t>(std::round(origin.y + base.y * along + up.y * above));
    ++answer;
  };
  add(advance, 0);
  add(0, 0);
  add(advance, 0);
  add(advance, shape.height);
  add(0, shape.height);
}
