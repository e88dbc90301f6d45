#include "graphics/text/charstring.h"

#include <algorithm>

#include "base/scope_exit.h"
#include "interp/dictionary.h"
#include "interp/execute.h"
#include "interp/file_support.h"
#include "interp/object_utilities.h"
#include "runtime/numeric.h"
#include "streams/filters/cipher.h"

namespace {

// The format allows ten levels of subroutines.
constexpr int kMaxCallDepth = 16;
// Subroutines that each call the next one twice could fill all memory.
constexpr size_t kMaxOutlinePoints = 1 << 16;
constexpr size_t kMaxRememberedSubrs = 64;

// Numbers by their first byte: small ones stand alone, middling ones take a second byte, and long ones four more.
constexpr int kFirstNumberByte = 32;
constexpr int kZeroByte = 139;
constexpr int kFirstPositiveByte = 247;
constexpr int kFirstNegativeByte = 251;
constexpr int kLongNumberByte = 255;
constexpr int kLeastMiddlingNumber = kFirstPositiveByte - kZeroByte;

// Added to the byte that follows an escape.
constexpr int kEscaped = 256;

enum Command : int {
  kHStem = 1,
  kVStem = 3,
  kVMoveTo = 4,
  kRLineTo = 5,
  kHLineTo = 6,
  kVLineTo = 7,
  kRRCurveTo = 8,
  kClosePath = 9,
  kCallSubr = 10,
  kReturn = 11,
  kEscape = 12,
  kHsbw = 13,
  kEndChar = 14,
  kRMoveTo = 21,
  kHMoveTo = 22,
  kVHCurveTo = 30,
  kHVCurveTo = 31,
  kVStem3 = kEscaped + 1,
  kHStem3 = kEscaped + 2,
  kSeac = kEscaped + 6,
  kSbw = kEscaped + 7,
  kDiv = kEscaped + 12,
  kCallOtherSubr = kEscaped + 16,
  kPop = kEscaped + 17,
  kSetCurrentPoint = kEscaped + 33,
};

enum OtherSubr : int32_t { kEndFlex, kStartFlex, kAddFlexPoint, kReplaceHints };

int broken() { return fail(PSERR_INVALIDFONT); }

int operand_count(int command) {
  switch (command) {
    case kVMoveTo:
    case kHMoveTo:
    case kHLineTo:
    case kVLineTo:
    case kCallSubr: return 1;
    case kHStem:
    case kVStem:
    case kRLineTo:
    case kRMoveTo:
    case kHsbw:
    case kDiv:
    case kCallOtherSubr:
    case kSetCurrentPoint: return 2;
    case kVHCurveTo:
    case kHVCurveTo:
    case kSbw: return 4;
    case kSeac: return 5;
    case kRRCurveTo:
    case kVStem3:
    case kHStem3: return 6;
    default: return 0;
  }
}

int push(CharstringState& state, int32_t number) {
  if (state.depth == kCharstringStackSize) return broken();
  state.stack[state.depth++] = number;
  return 0;
}

// Pushes the number that begins with `lead`, and takes its further bytes off `rest`.
int push_number(CharstringState& state, int lead, Bytes& rest) {
  if (lead < kFirstPositiveByte) return push(state, lead - kZeroByte);
  const int size = lead == kLongNumberByte ? 4 : 1;
  if (std::ssize(rest) < size) return broken();
  const auto tail = static_cast<int32_t>(load_unsigned(rest.data(), size, ByteOrder::kHighFirst));
  rest = rest.subspan(size);
  if (lead == kLongNumberByte) return push(state, tail);
  const auto magnitude = [&](int first_byte) { return ((lead - first_byte) << 8) + tail + kLeastMiddlingNumber; };
  return push(state, lead < kFirstNegativeByte ? magnitude(kFirstPositiveByte) : -magnitude(kFirstNegativeByte));
}

int append(CharstringState& state, PathKind kind, IntPoint point) {
  if (state.outline.points.size() == kMaxOutlinePoints) return broken();
  state.outline.points.push_back(point);
  state.outline.kinds.push_back(kind);
  return 0;
}

int advance(CharstringState& state, PathKind kind, int32_t dx, int32_t dy) {
  // A glyph may start to draw right at its side bearing.
  if (kind != PATH_MOVETO && state.outline.points.empty() && append(state, PATH_MOVETO, state.current)) return 1;
  state.current = {wrapping_add(state.current.x, dx), wrapping_add(state.current.y, dy)};
  return append(state, kind, state.current);
}

int curve(CharstringState& state, IntPoint first, IntPoint second, IntPoint third) {
  return advance(state, PATH_CURVETO, first.x, first.y) || advance(state, PATH_CURVETO, second.x, second.y) ||
         advance(state, PATH_CURVETO, third.x, third.y);
}

int close_path(CharstringState& state) {
  const IntPath& outline = state.outline;
  if (outline.points.empty()) return 0;
  size_t start = outline.points.size() - 1;
  while (start > 0 && outline.kinds[start] != PATH_MOVETO) --start;
  poll_bytes(outline.points.size() - start);
  return outline.points[start] != outline.points.back() && append(state, PATH_LINETO, outline.points[start]);
}

int set_metrics(CharstringState& state, IntPoint side_bearing, IntPoint width) {
  state.current = side_bearing;
  state.width = width;
  state.finished = state.width_only;
  return 0;
}

int decrypt_and_decode(const PSObject& charstring, CharstringState& state) {
  std::vector<uint8_t> plain;
  if (charstring.type != PSTYPE_STRING || pscdecrypt(charstring.bytes(), state.len_iv, &plain)) return broken();
  poll_steps(charstring.length);
  return pscdecode(plain, state);
}

int call_subr(CharstringState& state, int32_t number) {
  if (!state.subrs.holds_range(number, 1) || state.call_depth == kMaxCallDepth) return broken();
  if (state.called_subrs.size() < kMaxRememberedSubrs) {
    state.called_subrs.push_back(number);
  } else {
    state.repeatable = false;
  }
  const ScopedValue deeper(state.call_depth, state.call_depth + 1);
  return decrypt_and_decode(state.subrs.elements()[number], state);
}

// Each flex point comes as a moveto, which is taken back.
int add_flex_point(CharstringState& state) {
  IntPath& outline = state.outline;
  if (state.flex_count == kFlexPointCount || outline.points.empty() || outline.kinds.back() != PATH_MOVETO) {
    return broken();
  }
  state.flex[state.flex_count++] = outline.points.back();
  outline.points.pop_back();
  outline.kinds.pop_back();
  return 0;
}

int end_flex(CharstringState& state) {
  if (state.flex_count != kFlexPointCount || state.outline.points.empty()) return broken();
  // The first point is only a reference for the hinting.
  for (const IntPoint point : std::span(state.flex).subspan(1)) {
    if (append(state, PATH_CURVETO, point)) return 1;
  }
  return pspush({ps_int(state.flex.back().y), ps_int(state.flex.back().x)});
}

int run_other_subr(CharstringState& state, int32_t number, std::span<const int32_t> arguments) {
  // Whichever subroutine hint replacement chooses holds nothing but hints.
  if (number != kReplaceHints) state.repeatable = false;
  for (size_t i = arguments.size(); i-- > 0;) {
    if (pspush(ps_int(arguments[i]))) return 1;
  }
  // Without a procedure the arguments stay, for `pop` to take back.
  if (!state.other_subrs.holds_range(number, 1)) return 0;
  const PSObject procedure = state.other_subrs.elements()[number];
  if (procedure.type == PSTYPE_NULL) return 0;
  if (!procedure.is_executable()) return broken();
  const ScopeExit end_both([count = psc->dictstack.count] { cut_dictionary_stack(count); });
  return psdpush(psc->dictstack.base[0]) || psdpush(state.dictionary) || psrunproc(procedure);
}

int call_other_subr(CharstringState& state, int32_t argument_count, int32_t number) {
  if (argument_count < 0 || argument_count > state.depth || number < 0) return broken();
  state.depth -= argument_count;
  switch (number) {
    case kEndFlex: return end_flex(state);
    case kStartFlex: state.flex_count = 0; return 0;
    case kAddFlexPoint: return add_flex_point(state);
    default: return run_other_subr(state, number, std::span(state.stack).subspan(state.depth, argument_count));
  }
}

int pop_result(CharstringState& state) {
  if (psc->opstack.count <= state.operand_base || !psc->opstack.top().is_number()) return broken();
  const PSObject result = psc->opstack.top();
  return psopdec(1) || push(state, whole_part(result));
}

int report_seac(CharstringState& state) {
  state.repeatable = false;
  psfprint("--- seac command encountered ---\n");
  return 0;
}

int run_command(CharstringState& state, int command) {
  if (state.depth < operand_count(command)) return broken();
  state.depth -= operand_count(command);
  const int32_t* const n = state.stack.data() + state.depth;
  switch (command) {
    case kHsbw: return set_metrics(state, {n[0], 0}, {n[1], 0});
    case kSbw: return set_metrics(state, {n[0], n[1]}, {n[2], n[3]});
    case kRMoveTo: return advance(state, PATH_MOVETO, n[0], n[1]);
    case kHMoveTo: return advance(state, PATH_MOVETO, n[0], 0);
    case kVMoveTo: return advance(state, PATH_MOVETO, 0, n[0]);
    case kRLineTo: return advance(state, PATH_LINETO, n[0], n[1]);
    case kHLineTo: return advance(state, PATH_LINETO, n[0], 0);
    case kVLineTo: return advance(state, PATH_LINETO, 0, n[0]);
    case kRRCurveTo: return curve(state, {n[0], n[1]}, {n[2], n[3]}, {n[4], n[5]});
    case kVHCurveTo: return curve(state, {0, n[0]}, {n[1], n[2]}, {n[3], 0});
    case kHVCurveTo: return curve(state, {n[0], 0}, {n[1], n[2]}, {0, n[3]});
    case kClosePath: return close_path(state);
    case kSetCurrentPoint: state.current = {n[0], n[1]}; return 0;
    case kDiv: return n[1] == 0 ? broken() : push(state, saturate<int32_t>(int64_t{n[0]} / n[1]));
    case kCallSubr: return call_subr(state, n[0]);
    case kCallOtherSubr: return call_other_subr(state, n[0], n[1]);
    case kPop: return pop_result(state);
    case kSeac: return report_seac(state);
    default: return 0;
  }
}

int take_byte(Bytes& bytes) {
  const int byte = bytes.front();
  bytes = bytes.subspan(1);
  return byte;
}

}  // namespace

CharstringState::CharstringState(const FontState& font, bool only_width)
    : dictionary(font.dictionary),
      subrs(font.subrs),
      other_subrs(font.other_subrs),
      len_iv(font.len_iv),
      operand_base(psc->opstack.count),
      width_only(only_width) {}

int pscdecrypt(Bytes cipher, int32_t len_iv, std::vector<uint8_t>* plain) {
  if (std::ssize(cipher) < len_iv) return 1;
  plain->resize(cipher.size());
  uint16_t key = kCharstringKey;
  for (size_t i = 0; i < cipher.size(); ++i) (*plain)[i] = decrypt(cipher[i], key);
  plain->erase(plain->begin(), plain->begin() + len_iv);
  return 0;
}

int pscdecode(Bytes charstring, CharstringState& state) {
  while (!charstring.empty() && !state.finished) {
    const int byte = take_byte(charstring);
    if (byte == kReturn || byte == kEndChar) break;
    if (byte >= kFirstNumberByte) {
      if (push_number(state, byte, charstring)) return 1;
    } else if (byte != kEscape) {
      if (run_command(state, byte)) return 1;
    } else {
      if (charstring.empty()) return broken();
      if (run_command(state, kEscaped + take_byte(charstring))) return 1;
    }
  }
  return 0;
}

int run_charstring(const PSObject& charstring, CharstringState& state) {
  if (decrypt_and_decode(charstring, state)) return 1;
  psc->opstack.count = std::min(psc->opstack.count, state.operand_base);
  return 0;
}
