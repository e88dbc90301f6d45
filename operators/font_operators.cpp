// Operators that set the font, and those with which the prolog's `findfont` asks the device and the font map.

#include <string>

#include "graphics/gstate.h"
#include "graphics/text/font.h"
#include "interp/file_support.h"
#include "interp/vm.h"
#include "operators/operator_table.h"
#include "operators/results.h"

namespace {

constexpr size_t kMaxFontNameLength = 128;

int fetch_font_name(std::string* name, int depth) {
  PSObject* operand;
  if (psopget1(kName | kString, &operand, depth)) return 1;
  *name = operand->text().substr(0, kMaxFontNameLength);
  return 0;
}

bool device_grants(FontRequest& request) { return gxc->has(DCAP_FONTS) && ask_device(DEV_FONT, &request) == 0; }

bool device_embeds() { return gxc->has(DCAP_FONTS) && gxc->has(DCAP_EMBEDDED_FONTS); }

// font ->
int op_setfont() {
  PSObject* operand;
  if (psopget1(kDictionary, &operand, 0)) return 1;
  const PSObject font = *operand;
  return psftset(font) || psopdec(1);
}

// -> font
int op_currentfont() { return pspush(gxs->font.dictionary); }

// name -> whether fontload can supply the font
int op_fontcheck() {
  std::string name, file_name;
  if (fetch_font_name(&name, 0)) return 1;
  FontRequest request{.kind = FontAction::kQuery, .font_name = name.c_str()};
  return replace_operands(1, ps_bool(device_grants(request) || psftchk(name, &file_name) == 0));
}

// name -> ; defines a device font, or else starts the file that the font map names
int op_fontload() {
  std::string name, file_name;
  if (fetch_font_name(&name, 0)) return 1;
  FontRequest request{.kind = FontAction::kLoad, .font_name = name.c_str()};
  if (device_grants(request)) return psfakefont(request);
  if (psftchk(name, &file_name)) return fail(PSERR_INVALIDFONT);
  allow_font_file(file_name);
  PSObject string;
  const OwnRoom own;
  return make_string(&string, file_name) || psxpush(ps_oper(OP_RUN)) || replace_operands(1, string);
}

// name font -> whether the device would draw this font with one of its own
int op_efontcheck() {
  std::string name;
  PSObject* font;
  if (psopget1(kDictionary, &font, 0) || fetch_font_name(&name, 1)) return 1;
  FontRequest request{.kind = FontAction::kQuery, .font_name = name.c_str(), .font_dictionary = font->dictionary()};
  const bool accepted = device_embeds() && device_grants(request);
  return replace_operands(2, ps_bool(accepted));
}

// name font -> font
int op_efontload() {
  std::string name;
  PSObject* font;
  if (psopget1(kDictionary, &font, 0) || fetch_font_name(&name, 1)) return 1;
  if (!device_embeds()) return fail(PSERR_INVALIDFONT);
  FontRequest request{.kind = FontAction::kLoad, .font_name = name.c_str(), .font_dictionary = font->dictionary()};
  if (device_grants(request) && mark_as_embedded(*font, request)) return 1;
  return replace_operands(2, *font);
}

constexpr OperatorEntry kEntries[] = {
    {OP_SETFONT, op_setfont},   {OP_CURRENTFONT, op_currentfont}, {OP_FONTCHECK, op_fontcheck},
    {OP_FONTLOAD, op_fontload}, {OP_EFONTCHECK, op_efontcheck},   {OP_EFONTLOAD, op_efontload},
};

}  // namespace

const OperatorFamily kFontOperators = kEntries;
