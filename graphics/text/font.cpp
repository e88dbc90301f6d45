/*
 * Turns a document's font dictionary into a FontState, makes that the current font and tells the
 * device when the font is one that it knows. read_font fills a state that is not yet current, and
 * install_font swaps it in, or puts the previous font back if measuring or selecting fails. What
 * the device was last told stays in the text cache, so keep_device_font_selected can compare
 * before it sends anything again. The rest finds font files by name and prepares dictionaries for
 * fonts that the device has loaded.
 */
#include "graphics/text/font.h"

#include <algorithm>

#include "base/budget.h"
#include "graphics/gstate.h"
#include "graphics/text/glyph.h"
#include "graphics/text/text_cache.h"
#include "interp/array.h"
#include "interp/data_lines.h"
#include "interp/dictionary.h"
#include "interp/execute.h"
#include "runtime/text.h"
#include "streams/file_stream.h"

namespace {

constexpr int32_t kDefaultLenIV = 4;
constexpr int kMaxCompositeDepth = 8;

// Reads an entry that may be absent or null, and then gives null.
int read_optional(const PSObject& dictionary, std::string_view key, PSTypeMask types, PSObject* value) {
  const PSObject* entry = ps_dictfind(dictionary.dictionary(), key);
  *value = entry ? *entry : ps_null();
  return has_type(*value, types | kNull) ? 0 : fail(PSERR_INVALIDFONT);
}

// A FontType from 0 to 99 leaves room for the offsets: Type 1 gives 1, or 101 with a Device entry,
// or 201 with an Embed entry. The presence of those entries counts, not their values.
int read_kind(FontState& font) {
  const PSObject* type = font_entry(font.dictionary, "FontType", kInteger);
  if (!type || type->integer() < 0 || type->integer() >= kDeviceKindOffset) return fail(PSERR_INVALIDFONT);
  font.kind = type->integer();
  if (ps_dictfind(font.dictionary.dictionary(), "Device")) font.kind += kDeviceKindOffset;
  if (ps_dictfind(font.dictionary.dictionary(), "Embed")) font.kind += kEmbeddedKindOffset;
  return 0;
}

int read_matrix(FontState& font) {
  const PSObject* matrix = font_entry(font.dictionary, "FontMatrix", kArray);
  return matrix ? psar2mtx(*matrix, &font.matrix) : fail(PSERR_TYPECHECK);
}

int read_private(FontState& font) {
  const PSObject* secrets = font_entry(font.dictionary, "Private", kDictionary);
  if (!secrets) return fail(PSERR_INVALIDFONT);
  PSObject len_iv;
  if (read_optional(*secrets, "lenIV", kInteger, &len_iv)) return 1;
  // An absent, null or negative lenIV gives 4, while 0 is kept.
  font.len_iv = len_iv.type == PSTYPE_INTEGER && len_iv.integer() >= 0 ? len_iv.integer() : kDefaultLenIV;
  return read_optional(*secrets, "Subrs", kArray, &font.subrs) ||
         read_optional(*secrets, "OtherSubrs", kArray, &font.other_subrs);
}

// BuildGlyph wins over BuildChar, and if it is there but not executable, the font is refused
// without a look at BuildChar.
int read_glyph_procedure(FontState& font) {
  const PSObject* procedure = ps_dictfind(font.dictionary.dictionary(), "BuildGlyph");
  font.builds_by_name = procedure != nullptr;
  if (!procedure) procedure = ps_dictfind(font.dictionary.dictionary(), "BuildChar");
  if (!procedure || !procedure->is_executable()) return fail(PSERR_INVALIDFONT);
  font.glyph_procedure = *procedure;
  return 0;
}

int read_device_identity(FontState& font) {
  const PSObject* id = font_entry(font.dictionary, "UniqID", kInteger);
  if (!id) return fail(PSERR_INVALIDFONT);
  font.device_id = id->integer();
  // `definefont` takes any object for a key.
  if (const PSObject* name = font_entry(font.dictionary, "@name", kName | kString)) {
    font.name = ps_name(name->text().substr(0, kMaxNameLength)).text().data();
  }
  return 0;
}

int read_units(FontState& font) {
  const PSObject* units = font_entry(font.dictionary, "@units", kArray);
  return units && (!psismtx(*units) ? fail(PSERR_INVALIDFONT) : psar2mtx(*units, &font.units));
}

// read_kind has to come first, since the kind decides which entries the others must find. An
// embedded Type 1 font, kind 201, has glyph source 1 and widths of its own, so it needs Encoding,
// Private and UniqID, and may have @units. A composite font just carries the current table of
// names along.
int read_font(const PSObject& dictionary, FontState& font) {
  font.dictionary = dictionary;
  // Where the encoding stays the same, so does the table, and with it what the device has worked out from it.
  font.glyph_names = gxs->font.glyph_names;
  font.names_source = gxs->font.names_source;
  font.names_source_length = gxs->font.names_source_length;
  font.names_array_changes = gxs->font.names_array_changes;
  if (read_kind(font) || read_matrix(font)) return 1;
  if (font.kind != kCompositeFont && psftenc(font)) return 1;
  if (font.glyph_source() == kType1Font && read_private(font)) return 1;
  if (font.glyph_source() == kType3Font && read_glyph_procedure(font)) return 1;
  if (font.has_own_widths() && read_units(font)) return 1;
  return font.is_known_to_device() && read_device_identity(font);
}

bool same_names(const std::shared_ptr<const GlyphNames>& a, const std::shared_ptr<const GlyphNames>& b) {
  return a == b || (a && b && *a == *b);
}

int select_device_font() {
  const FontState& font = gxs->font;
  DeviceSelection& selection = text_cache().selection;
  if (selection.font_id != font.device_id || !same_names(selection.glyph_names, font.glyph_names)) {
    selection.answered.reset();
  }
  // False until the device agrees, so that after a refusal keep_device_font_selected sends the
  // request again.
  selection.accepted = false;
  selection.font_id = font.device_id;
  selection.matrix = psfontmtx();
  selection.glyph_names = font.glyph_names;
  selection.glyph_widths = font.glyph_widths;
  FontRequest request{.kind = FontAction::kSelect,
                      .font_id = font.device_id,
                      .font_name = font.name,
                      .matrix = selection.matrix,
                      .encoding = font.glyph_names.get(),
                      .widths = font.glyph_widths.get()};
  selection.accepted = send_to_device(DEV_FONT, &request) == 0;
  return !selection.accepted;
}

// A font that the device does not know is installed without a request, and the selection record
// stays as it was. Otherwise the font must be current before the two calls, as both read
// gxs->font, and the widths must be measured before the request that carries them.
int install_font(FontState font) {
  if (!font.is_known_to_device()) {
    gxs->font = std::move(font);
    return 0;
  }
  FontState previous = std::exchange(gxs->font, std::move(font));
  if ((gxs->font.has_own_widths() && psftwidths()) || select_device_font()) {
    gxs->font = std::move(previous);
    return 1;
  }
  return 0;
}

// After a failure other than unwinding, `width` is left untouched and the answer is 0, so
// psftwidths goes on to the next code.
int measure_code(uint8_t code, Point* width) {
  const int operands = psc->opstack.count;
  const int dictionaries = psc->dictstack.count;
  Glyph glyph;
  if (psgetchar({.code = code}, GlyphUse::kWidth, PSMatrix{}, &glyph) == 0) {
    *width = glyph.width;
    return 0;
  }
  if (psc->error_code == PSERR_UNWINDING) return 1;
  // The stack is cut but never raised: with 5 operands before, 7 after a failure become 5, but 3
  // stay 3.
  psc->opstack.count = std::min(psc->opstack.count, operands);
  cut_dictionary_stack(dictionaries);
  psc->error_code = PSERR_NONE;
  return 0;
}

// What `@fakefont` takes to choose the font's Encoding.
PSObject encoding_operand(BuiltInEncoding encoding) {
  return encoding == BuiltInEncoding::kDingbats ? ps_name("Dingbats") : ps_bool(encoding == BuiltInEncoding::kSymbol);
}

}  // namespace

const PSObject* font_entry(const PSObject& font, std::string_view key, PSTypeMask types) {
  const PSObject* entry = ps_dictfind(font.dictionary(), key);
  return entry && has_type(*entry, types) ? entry : nullptr;
}

int psftset(const PSObject& font) {
  if (font.type != PSTYPE_DICT) return 0;
  FontState state;
  return read_font(font, state) || install_font(std::move(state)) || psftval();
}

// A parent at depth 7 may still have a descendant, but one at depth 8 may not. The matrices are
// joined before installing, since selecting the font sends the product: scaling by 0.001 under a
// parent's 12 gives 0.012.
int set_descendant_font(const PSObject& font, const FontState& parent) {
  if (parent.composite_depth >= kMaxCompositeDepth) return fail(PSERR_INVALIDFONT);
  FontState state;
  if (read_font(font, state)) return 1;
  state.matrix = psconcat(state.matrix, parent.matrix);
  state.composite_depth = parent.composite_depth + 1;
  return install_font(std::move(state));
}

int psftenc(FontState& font) {
  TextCache& cache = text_cache();
  const PSObject* encoding = cache.lookups.find(font.dictionary.dictionary(), cache.encoding_key);
  if (!encoding || encoding->type != PSTYPE_ARRAY) return fail(PSERR_INVALIDFONT);
  // The change count covers arrays in general, so a write to another one also ends the match.
  // Without it, an element replaced in place would go unnoticed.
  if (font.glyph_names && font.names_source == encoding->storage() && font.names_source_length == encoding->length &&
      font.names_array_changes == psc->array_changes) {
    return 0;
  }
  const auto is_this = [&](const ReadEncoding& read) {
    return read.names && read.source == encoding->storage() && read.length == encoding->length &&
           read.array_changes == psc->array_changes;
  };
  if (const auto read = std::ranges::find_if(cache.read_encodings, is_this); read != cache.read_encodings.end()) {
    // Equal contents keep the table that the font has, so that what is looked up by the table's
    // address, such as the CodeLookups, still fits.
    if (!font.glyph_names || *font.glyph_names != *read->names) font.glyph_names = read->names;
  } else {
    // Documents often fill in only the codes that they use.
    GlyphNames names{};
    const std::span<const PSObject> elements = encoding->elements();
    // A shorter Encoding leaves the remaining codes null, and the surplus of a longer one is
    // ignored. Elements that are not names stay null too.
    for (size_t code = 0; code < std::min(elements.size(), names.size()); ++code) {
      if (elements[code].type == PSTYPE_NAME) names[code] = elements[code].text().data();
    }
    if (!font.glyph_names || *font.glyph_names != names) font.glyph_names = make_charged<GlyphNames>(names);
    cache.read_encodings[cache.next_read_encoding] = {encoding->storage(), encoding->length, psc->array_changes,
                                                      font.glyph_names};
    cache.next_read_encoding = (cache.next_read_encoding + 1) % cache.read_encodings.size();
  }
  font.names_source = encoding->storage();
  font.names_source_length = encoding->length;
  font.names_array_changes = psc->array_changes;
  return 0;
}

int psftwidths() {
  // A glyph's procedure may leave another graphics state current.
  FontState font = gxs->font;
  const auto widths = make_charged<GlyphWidths>();
  for (int code = 0; code < kEncodingSize; ++code) {
    if (measure_code(static_cast<uint8_t>(code), &(*widths)[code])) return 1;
  }
  font.glyph_widths = widths;
  gxs->font = std::move(font);
  return 0;
}

// Without the translation, a selection outlasts a mere shift of the origin: a font scaling by
// 0.012 under a CTM that scales by 2 gives 0.024, wherever the origin lies.
PSMatrix psfontmtx() { return psconcat(gxs->font.matrix, gxs->ctm.without_translation()); }

int keep_device_font_selected() {
  const FontState& font = gxs->font;
  const DeviceSelection& selection = text_cache().selection;
  // Names are compared by content if need be, but widths by address, since psftwidths makes a new
  // table each time.
  const bool selected = selection.accepted && selection.font_id == font.device_id &&
                        selection.glyph_widths == font.glyph_widths && selection.matrix == psfontmtx() &&
                        same_names(selection.glyph_names, font.glyph_names);
  return selected ? 0 : select_device_font();
}

int reselect_font() {
  // A glyph's procedure has a matrix of its own. Should it show text, the font is selected then.
  return gxs->font.is_known_to_device() && psc->type3_depth == 0 && keep_device_font_selected();
}

int psftmap(std::string_view font_name, std::string* file_name) {
  const Ref<FFs> map = FFSBASE_New("fonts.dat", FFS_READ);
  if (!map) return 1;
  while (const std::optional<std::string> line = psldline(*map)) {
    poll_work();
    std::string_view fields = *line;
    if (take_field(&fields) != font_name) continue;
    *file_name = take_field(&fields);
    // A matching line without a file name does not end the search, as a later line for the same
    // font may have one.
    if (!file_name->empty()) return 0;
  }
  return 1;
}

int psftchk(std::string_view font_name, std::string* file_name) {
  return psftmap(font_name, file_name) || !FFSBASE_New(*file_name, FFS_READ);
}

int psfakefont(const FontRequest& loaded) {
  const PSObject* procedure = ps_dictfind(system_dictionary(), "@fakefont");
  if (!procedure) {
    pserror(PSFATAL_FAKEFONT);
    return fail(PSERR_UNREGISTERED);
  }
  const auto [left, bottom, right, top] = loaded.font_box;
  const PSObject corners[] = {ps_int(left), ps_int(bottom), ps_int(right), ps_int(top)};
  PSObject* name;
  PSObject box;
  if (psopget(&name, 0) || make_array(&box, corners, PSATTR_EXEC)) return 1;
  const OwnRoom own;  // the operands of @fakefont
  // The name must be pushed again before its old slot is overwritten. The procedure then finds,
  // from the bottom up, the encoding operand, the name, the matrix, the font's number and the box.
  if (pspush({*name, make_matrix_array(loaded.matrix), ps_int(loaded.font_id), box})) return 1;
  *name = encoding_operand(loaded.built_in_encoding);
  return psrunproc(*procedure);
}

int mark_as_embedded(const PSObject& font, const FontRequest& loaded) {
  PixIndex* const entries = font.dictionary();
  // The font takes the device's matrix, but its glyphs were drawn for its own, with perhaps 2048 units to an em.
  const PSObject* own = font_entry(font, "FontMatrix", kArray);
  // A font marked earlier already has the device's matrix as its FontMatrix, so its units can't be
  // derived again and the old @units stay.
  if (own && psismtx(*own) && !ps_dictfind(entries, "Embed")) {
    PSMatrix matrix, inverse;
    if (psar2mtx(*own, &matrix) || psinvmtx(loaded.matrix, &inverse)) return 1;
    // With 1/2048 as the font's own scale and 0.001 as the device's, @units scales by about 0.488,
    // and a glyph 1024 wide becomes 500. This must come before FontMatrix is replaced.
    if (matrix != loaded.matrix && psdadd(entries, ps_name("@units"), make_matrix_array(psconcat(matrix, inverse))))
      return 1;
  }
  return psdadd(entries, ps_name("FontMatrix"), make_matrix_array(loaded.matrix)) ||
         psdadd(entries, ps_name("Embed"), ps_bool(true)) || psdadd(entries, ps_name("UniqID"), ps_int(loaded.font_id));
}
