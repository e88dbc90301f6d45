#include "filter/device_fonts.h"

#include <vek/glyph_codes.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "filter/font_measures.h"
#include "filter/vector_fonts.h"
#include "filter/writer_library.h"
#include "interp/dictionary.h"
#include "runtime/numeric.h"
#include "streams/current_import.h"

namespace {

constexpr PSMatrix kDeviceFontMatrix = {0.001f, 0, 0, 0.001f, 0, 0};
constexpr uint8_t kBorrowedByte = 1;

struct NamedGlyph {
  std::string_view name;
  uint32_t code;
};

#define NAMED_GLYPH(name, code) {name, code},
// The writer's glyph codes in the byte order of their names: those that all writers know, and ours besides.
constexpr NamedGlyph PS2TOBZ_MappingTable[VEK_BASE_GLYPH_COUNT] = {VEK_BASE_GLYPHS(NAMED_GLYPH)};
constexpr NamedGlyph kFurtherGlyphs[VEK_FURTHER_GLYPH_COUNT] = {VEK_FURTHER_GLYPHS(NAMED_GLYPH)};
#undef NAMED_GLYPH

DeviceFont& font = device_state.font;

struct FreeFace {
  std::string_view free_name;
  std::string_view standard_name;
};

// Standard faces that are not built in but may be among a host's device fonts, by the names of their free fonts.
constexpr FreeFace kFurtherFreeFaces[] = {
    {"P052-Italic", "Palatino-Italic"},
    {"P052-Bold", "Palatino-Bold"},
    {"P052-BoldItalic", "Palatino-BoldItalic"},
};

// The standard name of a face that is named after its free font, or else the name itself. Documents that were made
// where the free fonts are installed name the standard faces so.
std::string_view standard_name(std::string_view name) {
  const auto built_in = std::ranges::find(kBuiltInFonts, name, &BuiltInFont::free_name);
  if (built_in != std::end(kBuiltInFonts)) return built_in->postscript_name;
  const auto further = std::ranges::find(kFurtherFreeFaces, name, &FreeFace::free_name);
  return further == std::end(kFurtherFreeFaces) ? name : further->standard_name;
}

uint16_t code_in(std::span<const NamedGlyph> table, std::string_view name) {
  const auto found =
      std::partition_point(table.begin(), table.end(), [&](const auto& glyph) { return glyph.name < name; });
  return found != table.end() && found->name == name ? found->code : 0;
}

uint16_t glyph_code(const char* name) {
  if (!name) return 0;
  const uint16_t code = code_in(PS2TOBZ_MappingTable, name);
  return code ? code : code_in(kFurtherGlyphs, name);
}

int32_t font_count() {
  return G_Interp->font_count ? G_Interp->font_count : static_cast<int32_t>(gxc->font_names.size());
}

std::string_view font_name(int32_t id) {
  return G_Interp->font_count ? std::string_view(G_Interp->postscript_fonts[id]) : gxc->font_names[id];
}

BuiltInEncoding encoding_of(std::string_view name) {
  if (name == "Symbol") return BuiltInEncoding::kSymbol;
  return name == "ZapfDingbats" ? BuiltInEncoding::kDingbats : BuiltInEncoding::kStandard;
}

int vector_font(int32_t id) { return G_Interp->font_count ? vector_font_named(G_Interp->device_fonts[id]) : id; }

// Documents place their lines by the descent that this gives.
IntBox font_box(int32_t id) {
  VFntMetrics metrics;
  if (VFntSet(vector_font(id), &metrics)) return {0, 0, kUnitsPerEm, kUnitsPerEm};
  VFntSet(vector_font(font.id));
  const auto word = [&](int index) { return static_cast<int16_t>(metrics[index]); };
  return {word(1), word(2), word(3), word(4)};
}

// The id comes out of a font dictionary, where a document can put any number.
void set_font_id(int32_t id) {
  font.id = id >= 0 && id < font_count() ? id : 0;
  VFntSet(vector_font(font.id));
}

void set_font_matrix(const PSMatrix& matrix) {
  const FontMeasures measures = ps_ftinfo(matrix);
  font.matrix = matrix;
  font.char_width = measures.width * kUnitsPerEm;
  font.char_height = measures.height * kUnitsPerEm;
  font.angle = measures.angle;
}

void send_codes(const GlyphCodes& codes) {
  constexpr int kCodeTableKind = 64;
  to_writer<cgiCodeTable>(TOBZ_TEXT_TABLE, kCodeTableKind, 0, by_address<int16_t>(kEncodingSize), codes.data());
  to_writer<cgiSelectCodeTable>(TOBZ_TEXT_TABLE);
}

// The writer measures at a character height, which is only part of the font size that widths refer to.
int16_t measure_with_writer(DeviceGlyph glyph) {
  constexpr TobzPoint kExtent[] = {integer_point(0, 0), integer_point(30000, 30000)};
  constexpr TobzPoint kUpright[] = {integer_point(0, kUnitsPerEm), integer_point(kUnitsPerEm, 0)};
  if (!font.sent) send_code_table();
  TobzTextRecord record{};
  record.font_index = static_cast<int16_t>(font.id + 1);
  TobzPoint answer[TOBZ_EXTENT_POINTS] = {};
  to_writer<cgiInquireTextExtent>(kExtent, by_address(1.0), by_address(0.0), &kUnitsPerEm, kUpright, 0,
                                  by_address<int16_t>(0), &record, 0, by_address(integer_point(0, 0)),
                                  GlyphText(glyph).text(), answer);
  return saturate<int16_t>(std::round((answer[2].x.integer - answer[1].x.integer) * TOBZ_HEIGHT_FACTOR));
}

std::optional<int16_t>& measured_width(uint16_t code) {
  auto& by_font = device_state.measured_widths;
  if (std::ssize(by_font) <= font.id) by_font.resize(font.id + 1);
  if (by_font[font.id].empty()) by_font[font.id].resize(VEK_GLYPH_CODE_LIMIT);
  return by_font[font.id][code];
}

std::optional<PathKind> kind_of(int16_t verb) {
  switch (verb) {
    case VFNT_MOVE:
    case VFNT_MOVE_ALIAS: return PATH_MOVETO;
    case VFNT_LINE: return PATH_LINETO;
    case VFNT_CURVE: return PATH_CURVETO;
    default: return std::nullopt;
  }
}

IntPath decode_outline(std::span<const int16_t> words, double stretch) {
  IntPath path;
  for (size_t at = 0; at < words.size();) {
    const std::optional<PathKind> kind = kind_of(words[at++]);
    if (!kind) continue;
    const size_t end = at + (kind == PATH_CURVETO ? 6 : 2);
    if (end > words.size()) break;
    for (; at < end; at += 2) {
      path.points.push_back({saturate<int32_t>(std::round(words[at] * stretch)), words[at + 1]});
      path.kinds.push_back(*kind);
    }
  }
  return path;
}

}  // namespace

int find_device_font(FontRequest& request) {
  // A host's font map may name the free font itself.
  for (const std::string_view name : {std::string_view(request.font_name), standard_name(request.font_name)}) {
    for (int32_t id = 0; id < font_count(); ++id) {
      if (font_name(id) != name) continue;
      if (request.kind == FontAction::kLoad) {
        request.font_id = id;
        request.matrix = kDeviceFontMatrix;
        request.built_in_encoding = encoding_of(name);
        request.font_box = font_box(id);
      }
      return 0;
    }
  }
  return 1;
}

bool psdv_stdencoding(const FontRequest& request) {
  const PSObject* encoding = ps_dictfind(request.font_dictionary, "Encoding");
  if (!encoding || encoding->type != PSTYPE_ARRAY || encoding->length <= 'Z') return false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const PSObject& name = encoding->elements()[letter];
    if (name.type != PSTYPE_NAME || name.text() != std::string_view(&letter, 1)) return false;
  }
  return true;
}

void psdv_glyphcodes(const GlyphNames& names, const GlyphNames& known_names, GlyphCodes& codes) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != known_names[i]) codes[i] = glyph_code(names[i]);
  }
}

// A select comes with every `grestore` and change of the CTM, and mostly repeats the last one.
void select_device_font(const FontRequest& request) {
  if (!font.selected || request.font_id != font.id) set_font_id(request.font_id);
  if (!font.selected || request.matrix != font.matrix) set_font_matrix(request.matrix);
  if (request.encoding && std::memcmp(request.encoding, &font.names, sizeof font.names) != 0) {
    psdv_glyphcodes(*request.encoding, font.names, font.codes);
    font.names = *request.encoding;
  }
  if (request.widths) {
    font.embedded_widths = *request.widths;
  } else {
    font.embedded_widths.reset();
  }
  font.selected = true;
  font.sent = false;
}

DeviceGlyph device_glyph(int32_t character, const char* name) {
  const bool is_encoded = character >= 0 && character < kEncodingSize;
  const uint16_t encoded = is_encoded ? font.codes[character] : 0;
  const uint16_t code = name ? glyph_code(name) : encoded;
  return {is_encoded && code == encoded ? character : kEncodingSize, code};
}

// The writer knows best how wide it draws, but has been told nothing of the document before the output pass.
int16_t glyph_width(DeviceGlyph glyph) {
  if (!device_state.in_output_pass) return find_vector_glyph(glyph.code, glyph.character).width;
  std::optional<int16_t>& width = measured_width(glyph.code);
  if (!width) width = measure_with_writer(glyph);
  return *width;
}

// A font that borrows another's outlines has them fitted to its own widths, or its letters would run into each other.
IntPath glyph_outline(DeviceGlyph glyph) {
  const VFntGlyph found = find_vector_glyph(glyph.code, glyph.character);
  const std::optional<VFntOutline> outline = VFntCOl(found.entry);
  if (!outline) return {};
  return decode_outline(outline->words, found.width > 0 && outline->width > 0 ? 1.0 * found.width / outline->width : 1);
}

void answer_glyph(GlyphRequest& request) {
  const DeviceGlyph glyph = device_glyph(request.code, request.glyph_name);
  request.width = {static_cast<float>(glyph_width(glyph)), 0};
  if (!request.outline_wanted) return;
  IntPath outline = glyph_outline(glyph);
  request.points = std::move(outline.points);
  request.kinds = std::move(outline.kinds);
}

IntPoint text_origin(const TextRequest& request) {
  return {saturate<int32_t>(static_cast<double>(request.origin.x) + font.matrix.tx),
          saturate<int32_t>(static_cast<double>(request.origin.y) + font.matrix.ty)};
}

void send_code_table() { send_codes(font.codes); }

GlyphText::GlyphText(DeviceGlyph glyph) : borrowed_(!is_plain(glyph)) {
  text_[0] = static_cast<char>(borrowed_ ? kBorrowedByte : glyph.character);
  if (!borrowed_) return;
  GlyphCodes codes = font.codes;
  codes[kBorrowedByte] = glyph.code;
  send_codes(codes);
}

GlyphText::~GlyphText() {
  if (borrowed_) send_code_table();
}
