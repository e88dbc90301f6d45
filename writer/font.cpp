/*
 * Turns a font name into SVG attributes and a table of glyph widths. The name is reduced to a key,
 * which is looked up in a list that runs parallel to the tables, so one index serves both. An
 * unknown name still gets a usable font: its own family first, then sans-serif ones, with the
 * widths of Helvetica. Weight and style are read from the key in either case.
 */
#include "writer/font.h"

#include <algorithm>

#include "runtime/text.h"

// Each list starts with the font that was measured, and goes on with its equivalents on other systems.
constexpr std::string_view kSerifFamilies = "'Nimbus Roman',Times,'Times New Roman','Liberation Serif',serif";

namespace {

// Family names with blanks are in single quotes, because the attribute that takes the list is in
// double quotes.
constexpr std::string_view kMono = "'Nimbus Mono PS',Courier,'Courier New','Liberation Mono',monospace";
constexpr std::string_view kSans = "'Nimbus Sans',Helvetica,Arial,'Liberation Sans',sans-serif";
// Font tells symbolic fonts by comparing the text of their list with this one and kDingbats, so no
// ordinary font may share either list.
constexpr std::string_view kSymbol = "'Standard Symbols PS',Symbol,'Nimbus Roman','Times New Roman',serif";
constexpr std::string_view kGothic = "'URW Gothic','ITC Avant Garde Gothic','Century Gothic',sans-serif";
constexpr std::string_view kBookman = "'URW Bookman','ITC Bookman','Bookman Old Style',serif";
constexpr std::string_view kNarrow =
    "'Nimbus Sans Narrow','Helvetica Narrow','Arial Narrow','Liberation Sans Narrow',sans-serif";
constexpr std::string_view kSchoolbook = "C059,'New Century Schoolbook','Century Schoolbook',serif";
constexpr std::string_view kPalatino = "P052,Palatino,'Palatino Linotype','Book Antiqua',serif";
constexpr std::string_view kChancery = "Z003,'ITC Zapf Chancery','Apple Chancery','Monotype Corsiva',cursive";
constexpr std::string_view kDingbats = "D050000L,'Zapf Dingbats','Segoe UI Symbol','DejaVu Sans',sans-serif";

struct BuiltInFont {
  std::string_view key;
  std::string_view families;
};

// In the order of kFontTables.
constexpr BuiltInFont kBuiltInFonts[] = {
    {"courier", kMono},
    {"courieroblique", kMono},
    {"courierbold", kMono},
    {"courierboldoblique", kMono},
    {"helvetica", kSans},
    {"helveticaoblique", kSans},
    {"helveticabold", kSans},
    {"helveticaboldoblique", kSans},
    {"timesroman", kSerifFamilies},
    {"timesitalic", kSerifFamilies},
    {"timesbold", kSerifFamilies},
    {"timesbolditalic", kSerifFamilies},
    {"symbol", kSymbol},
    {"avantgardebook", kGothic},
    {"avantgardebookoblique", kGothic},
    {"avantgardedemi", kGothic},
    {"avantgardedemioblique", kGothic},
    {"bookmandemi", kBookman},
    {"bookmandemiitalic", kBookman},
    {"bookmanlight", kBookman},
    {"bookmanlightitalic", kBookman},
    {"helveticanarrow", kNarrow},
    {"helveticanarrowoblique", kNarrow},
    {"helveticanarrowbold", kNarrow},
    {"helveticanarrowboldoblique", kNarrow},
    {"newcenturyschlbkroman", kSchoolbook},
    {"newcenturyschlbkitalic", kSchoolbook},
    {"newcenturyschlbkbold", kSchoolbook},
    {"newcenturyschlbkbolditalic", kSchoolbook},
    {"palatinoroman", kPalatino},
    {"zapfchancerymediumitalic", kChancery},
    {"zapfdingbats", kDingbats},
};
// The index of "helvetica" in kBuiltInFonts, counted from 0. It has to follow when rows are put in
// before that one.
constexpr size_t kHelvetica = 4;

constexpr FontTable kFontTables[] = {
#include "font_tables.inc"
};

// This catches a row missing from one list, but not two rows in a different order, which would
// give fonts each other's widths.
static_assert(std::size(kFontTables) == std::size(kBuiltInFonts));

// The letters and digits in lower case, in which a font's writer name and its PostScript name agree.
std::string key_of(std::string_view face) {
  std::string key;
  for (const char letter : face) {
    if (is_lower(to_lower(letter)) || is_digit(letter)) key += to_lower(letter);
  }
  return key;
}

// A name from the host's profile, without whatever could end the quoted name or the attribute.
std::string quoted_family(std::string_view face) {
  std::string family = "'";
  std::copy_if(face.begin(), face.end(), std::back_inserter(family), [](char letter) {
    // Bytes beyond ASCII fail the range test whether char is signed or not.
    return letter >= ' ' && letter <= '~' && std::string_view("\"'\\<>&").find(letter) == std::string_view::npos;
  });
  // The comma lets a list of fallbacks follow directly.
  return family + "',";
}

}  // namespace

Font::Font(std::string_view name) : table_(&kFontTables[kHelvetica]), attributes_(" font-family=\"") {
  // Without a colon find() gives npos, and adding 1 wraps it to 0, so the whole name is the face.
  const std::string_view face = name.substr(name.find(':') + 1);
  const std::string key = key_of(face);
  // The whole key must match: a face "Times-Bold" becomes "timesbold", which is row 10 and so
  // takes table 10.
  const auto* known = std::ranges::find(kBuiltInFonts, key, &BuiltInFont::key);
  if (known != std::end(kBuiltInFonts)) {
    table_ = &kFontTables[known - kBuiltInFonts];
    symbolic_ = known->families == kSymbol || known->families == kDingbats;
    attributes_ += known->families;
  } else {
    attributes_.append(quoted_family(face)).append(kSans);
  }
  attributes_ += '"';
  // Words are found anywhere in the key, so "bookmandemiitalic" becomes both bold and italic, and
  // a name outside the list is styled in the same way.
  const auto is = [&](std::string_view word) { return key.find(word) != std::string::npos; };
  if (is("bold") || is("demi")) attributes_ += " font-weight=\"bold\"";
  if (is("italic") || is("oblique")) attributes_ += " font-style=\"italic\"";
}
