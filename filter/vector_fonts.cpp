/*
 * Supplies widths and outlines of glyphs from data files, for one current font at a time. VFntInit
 * loads the font records, VFntSet chooses among them, and the lookups then work on that choice
 * through the shared state in fonts. The glyph table and the outline files are read on first need;
 * the table is kept, while an outline file gives way to the next one. VFntEnd drops everything and
 * returns to the state before loading.
 */
#include "filter/vector_fonts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/trap.h"
#include "runtime/numeric.h"
#include "streams/file_stream.h"

// A row's position is the font's number, as vector_font_named answers it and VFntSet takes it.
// Moving a row would join a name to another font's record.
const BuiltInFont kBuiltInFonts[kBuiltInFontCount] = {
    {"Courier", "Modern:Courier", "NimbusMonoPS-Regular"},
    {"Courier-Oblique", "Modern:Courier Oblique", "NimbusMonoPS-Italic"},
    {"Courier-Bold", "Modern:Courier Bold", "NimbusMonoPS-Bold"},
    {"Courier-BoldOblique", "Modern:Courier Bold Oblique", "NimbusMonoPS-BoldItalic"},
    {"Helvetica", "Swiss:Helvetica", "NimbusSans-Regular"},
    {"Helvetica-Oblique", "Swiss:Helvetica Oblique", "NimbusSans-Italic"},
    {"Helvetica-Bold", "Swiss:Helvetica Bold", "NimbusSans-Bold"},
    {"Helvetica-BoldOblique", "Swiss:Helvetica Bold Oblique", "NimbusSans-BoldItalic"},
    {"Times-Roman", "Roman:Times Roman", "NimbusRoman-Regular"},
    {"Times-Italic", "Roman:Times Italic", "NimbusRoman-Italic"},
    {"Times-Bold", "Roman:Times Bold", "NimbusRoman-Bold"},
    {"Times-BoldItalic", "Roman:Times Bold Italic", "NimbusRoman-BoldItalic"},
    {"Symbol", "Symbol:Symbol", "StandardSymbolsPS"},
    {"AvantGarde-Book", "Swiss:AvantGarde Book", "URWGothic-Book"},
    {"AvantGarde-BookOblique", "Swiss:AvantGarde Book Oblique", "URWGothic-BookOblique"},
    {"AvantGarde-Demi", "Swiss:AvantGarde Demi", "URWGothic-Demi"},
    {"AvantGarde-DemiOblique", "Swiss:AvantGarde Demi Oblique", "URWGothic-DemiOblique"},
    {"Bookman-Demi", "Swiss:Bookman Demi", "URWBookman-Demi"},
    {"Bookman-DemiItalic", "Swiss:Bookman Demi Italic", "URWBookman-DemiItalic"},
    {"Bookman-Light", "Swiss:Bookman Light", "URWBookman-Light"},
    {"Bookman-LightItalic", "Swiss:Bookman Light Italic", "URWBookman-LightItalic"},
    {"Helvetica-Narrow", "Swiss:Helvetica Narrow", "NimbusSansNarrow-Regular"},
    {"Helvetica-Narrow-Oblique", "Swiss:Helvetica Narrow Oblique", "NimbusSansNarrow-Oblique"},
    {"Helvetica-Narrow-Bold", "Swiss:Helvetica Narrow Bold", "NimbusSansNarrow-Bold"},
    {"Helvetica-Narrow-BoldOblique", "Swiss:Helvetica Narrow Bold Oblique", "NimbusSansNarrow-BoldOblique"},
    {"NewCenturySchlbk-Roman", "Roman:NewCenturySchlbk Roman", "C059-Roman"},
    {"NewCenturySchlbk-Italic", "Roman:NewCenturySchlbk Italic", "C059-Italic"},
    {"NewCenturySchlbk-Bold", "Roman:NewCenturySchlbk Bold", "C059-Bold"},
    {"NewCenturySchlbk-BoldItalic", "Roman:NewCenturySchlbk Bold Italic", "C059-BdIta"},
    {"Palatino-Roman", "Roman:Palatino Roman", "P052-Roman"},
    {"ZapfChancery-MediumItalic", "Symbol:ZapfChancery Medium Italic", "Z003-MediumItalic"},
    {"ZapfDingbats", "Symbol:ZapfDingbats", "D050000L"},
};

namespace {

// The row of "Helvetica" above, counted from 0.
constexpr int kHelvetica = 4;
constexpr int kCharacterCodes = 256;

// What "fi.dat" holds for one font.
struct VFntRecord {
  // The N in the name "fN.dat".
  int16_t outline_file;
  VFntMetrics metrics;
  int16_t widths[kCharacterCodes];
};
// 2 bytes for the number, 18 for nine metrics and 512 for the widths, so there is no padding and
// read_records can copy file words straight over the records.
static_assert(sizeof(VFntRecord) == 532);

// Code, width and length, which stand before an entry's outline words.
constexpr size_t kEntryHeadWords = 3;

using Words = std::vector<int16_t>;

// What "fg.dat" holds: for each font, a width and an outline entry for each glyph code.
struct GlyphTable {
  size_t glyphs_per_font = 0;
  // Two words for each glyph, fonts one after another; empty when the table cannot be used.
  Words pairs;
};

struct VFntState {
  std::vector<VFntRecord> records;
  // An empty table is different from no table: it records that the file was tried, so it is not
  // opened again.
  std::optional<GlyphTable> glyph_table;  // read when it is first needed, which in many imports is never
  size_t current_font = 0;
  // One outline file is held at a time, without its first word.
  std::optional<int16_t> outline_file;
  // The nine metric words come first, then the entries.
  Words outlines;
};

// One state for all callers, so a lookup depends on the latest VFntSet.
VFntState fonts;

// Null when no font is loaded.
const VFntRecord* current_record() { return fonts.records.empty() ? nullptr : &fonts.records[fonts.current_font]; }

// Answers whether they were all there. The count is only the file's claim, so room is made piece by piece.
bool read_words(FFs& file, size_t count, Words& words) {
  // Pieces of 65536 words: a false count costs at most one piece more than the file really holds.
  constexpr size_t kPieceWords = 1 << 16;
  while (words.size() < count) {
    const size_t start = words.size(), wanted = std::min(count - start, kPieceWords);
    words.resize(start + wanted);
    auto* bytes = reinterpret_cast<uint8_t*>(&words[start]);
    // Counts whole words; an odd last byte is dropped.
    const size_t got = file.ffsRead(bytes, static_cast<int>(2 * wanted)) / 2;
    // Converts in place. Word i lies on its own two bytes, so storing it does not disturb bytes
    // still to be read.
    for (size_t i = 0; i < got; ++i)
      words[start + i] = static_cast<int16_t>(load_unsigned(&bytes[2 * i], 2, ByteOrder::kHighFirst));
    // Keeps just what arrived. After a false answer the words read so far remain, and
    // load_outlines makes use of them.
    words.resize(start + got);
    if (got < wanted) return false;
  }
  return true;
}

bool read_records(FFs& file, int count) {
  Words words;
  // 266 words for each record. The records are changed only when the file had them all.
  if (!read_words(file, count * sizeof(VFntRecord) / sizeof(int16_t), words)) return false;
  fonts.records.resize(count);
  if (count > 0) std::memcpy(fonts.records.data(), words.data(), count * sizeof(VFntRecord));
  return true;
}

bool load_index() {
  const Ref<FFs> file = FFSBASE_New("fi.dat", FFS_READ);
  // A missing file gives -1, so it fails the same test as a negative count. A count of 0 passes
  // and leaves no font to choose.
  const int16_t count = file ? VFntGetW(*file) : -1;
  return count >= 0 && read_records(*file, count);
}

// It is empty when the file was made for another list of fonts than "fi.dat".
GlyphTable read_glyph_table() {
  const Ref<FFs> file = FFSBASE_New("fg.dat", FFS_READ);
  if (!file || VFntGetW(*file) != std::ssize(fonts.records)) return {};
  GlyphTable table;
  table.glyphs_per_font = std::max<int16_t>(VFntGetW(*file), 0);
  // find_vector_glyph relies on each pair being there, so a table shorter than its own counts
  // raises a trap.
  if (!read_words(*file, fonts.records.size() * table.glyphs_per_font * 2, table.pairs)) ERR_Trap("FFs", ERR_BADDATA);
  return table;
}

void load_outlines(int16_t number) {
  // The number is cleared before reading and set at the end, so words from a load that was broken
  // off are not taken for a whole file.
  fonts.outline_file.reset();
  fonts.outlines.clear();
  if (const Ref<FFs> file = FFSBASE_New('f' + std::to_string(number) + ".dat", FFS_READ)) {
    const auto length = static_cast<uint16_t>(VFntGetW(*file));
    // The length includes its own word, so 100 means 99 more. Zero is kept out because the
    // subtraction would wrap.
    if (length > 0) read_words(*file, length - 1, fonts.outlines);
  }
  // Set even when the file is missing, so later calls find no outlines without opening it again.
  fonts.outline_file = number;
}

}  // namespace

int vector_font_named(std::string_view name) {
  for (int i = 0; i < kBuiltInFontCount; ++i) {
    if (name == kBuiltInFonts[i].postscript_name || name == kBuiltInFonts[i].writer_name) return i;
  }
  return kHelvetica;
}

int16_t VFntGetW(FFs& file) {
  // The high byte is read in a statement of its own, because the two operands of a sum may be
  // evaluated in either order. Bytes 1 and 2 give 258; two bytes of 255 give -1.
  const int high = file.ffsGetc();
  return static_cast<int16_t>(high * 256 + file.ffsGetc());
}

int VFntInit() {
  // Clears before loading, and again after a failure, so fonts are either loaded or absent.
  VFntEnd();
  if (trap_guard(false, load_index)) return 0;
  VFntEnd();
  return 1;
}

// Spans handed out by VFntCOl end here too, as they point into the words being freed.
void VFntEnd() { fonts = {}; }

int VFntSet(int32_t font, VFntMetrics* metrics) {
  // With no fonts loaded this refuses every number, so current_record is not null below.
  if (font < 0 || font >= std::ssize(fonts.records)) return 1;
  fonts.current_font = font;
  if (metrics) *metrics = current_record()->metrics;
  return 0;
}

int16_t VFntCWd(int32_t code) {
  const VFntRecord* record = current_record();
  return record && code >= 0 && code < kCharacterCodes ? record->widths[code] : 0;
}

std::optional<VFntOutline> VFntCOl(int32_t code) {
  const VFntRecord* record = current_record();
  if (!record || code < 0) return std::nullopt;
  // An empty outline_file equals no number, so the first lookup loads. Fonts that share a file do
  // not load it twice in a row.
  if (fonts.outline_file != record->outline_file) load_outlines(record->outline_file);

  const std::span<const int16_t> words = fonts.outlines;
  // Starts at word 9, behind the metrics. An entry there with 7 outline words puts the next one at
  // 9 + 3 + 7 = 19.
  for (size_t at = std::tuple_size_v<VFntMetrics>; at + kEntryHeadWords <= words.size();) {
    const int16_t length = words[at + 2];
    // A length that is negative or runs past the end leaves no way to find the next entry, so the
    // search stops.
    if (length < 0 || at + kEntryHeadWords + length > words.size()) break;
    if (words[at] == code) return VFntOutline{words[at + 1], words.subspan(at + kEntryHeadWords, length)};
    at += kEntryHeadWords + length;
  }
  return std::nullopt;
}

VFntGlyph find_vector_glyph(uint16_t glyph_code, int32_t character) {
  if (!fonts.glyph_table) fonts.glyph_table = read_glyph_table();
  const auto& [glyphs_per_font, pairs] = *fonts.glyph_table;
  // Without a table the character code serves for both the width and the outline.
  if (pairs.empty()) return {VFntCWd(character), character};
  // Codes beyond the table fall back to glyph 0. Font 2 with 300 glyphs a font and glyph 5 gives 2
  // * (600 + 5) = 1210: the width is there and the outline entry at 1211.
  const size_t at = 2 * (fonts.current_font * glyphs_per_font + (glyph_code < glyphs_per_font ? glyph_code : 0));
  return {pairs[at], pairs[at + 1]};
}
