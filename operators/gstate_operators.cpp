// Operators for the graphics-state stack, gstate objects, and the state's line parameters and switches.

#include <algorithm>
#include <numeric>
#include <vector>

#include "graphics/gstate.h"
#include "interp/array.h"
#include "operators/operator_table.h"

namespace {

// Limits that op_setflat clamps to rather than raising an error.
constexpr float kFinestFlatness = 0.2f;
constexpr float kCoarsestFlatness = 100;
// Caps and joins share this limit, since op_set_style serves both.
constexpr int32_t kLastLineStyle = 2;

// ->
int op_gsave() { return psgsave() < 0; }

// ->
int op_grestore() { return psgrestor(kPreviousGState); }

// ->
int op_grestoreall() {
  // With a depth of 0 there is nothing to unwind to a save, and a plain grestore does.
  if (psc->gstate_depth == 0) return op_grestore();
  const int saved_depth = psc->save_gdepth[psc->save_level - 1];
  // With a saved depth of 2 and a current depth of 6, this goes back to 3 and the last line takes
  // one step more. At depth 3 the first step is skipped. A saved depth of -1 goes straight to 0,
  // with no second step.
  if (psc->gstate_depth > saved_depth + 1 && psgrestor(saved_depth + 1)) return 1;
  // Within a save, the state to come back to is the one below what the save pushed.
  return saved_depth >= 0 && psgrestor(kPreviousGState);
}

// -> gstate
int op_gstate() { return pspush(make_gstate_object(*gxs)); }

// gstate -> gstate
int op_currentgstate() {
  PSObject* gstate;
  if (psopget1(kGState, &gstate, 0)) return 1;
  // The operand is filled in place and stays on the stack as the result.
  store_gstate(*gstate, *gxs);
  return 0;
}

// gstate ->
int op_setgstate() {
  PSObject* gstate;
  if (psopget1(kGState, &gstate, 0)) return 1;
  // The state is copied out before the pop, after which the operand should no longer be read.
  const GState state = load_gstate(*gstate);
  return psopdec(1) || set_current_gstate(state);
}

// width ->
int op_setlinewidth() { return fetch_numbers({&gxs->line_width, 1}) || psopdec(1); }

// limit ->
int op_setmiterlimit() {
  float limit;
  if (fetch_numbers({&limit, 1})) return 1;
  // Tested on a local, so a refused limit leaves the graphics state as it was.
  if (limit < 1) return fail(PSERR_RANGECHECK);
  gxs->miter_limit = limit;
  return psopdec(1);
}

// flatness ->
int op_setflat() {
  float flatness;
  if (fetch_numbers({&flatness, 1})) return 1;
  // 0.05 becomes 0.2, 150 becomes 100, and 1 stays. A NaN fails the comparison and also becomes
  // 0.2.
  gxs->flatness = flatness > kFinestFlatness ? std::min(flatness, kCoarsestFlatness) : kFinestFlatness;
  return psopdec(1);
}

// -> real
template <float GState::*field>
int op_current_real() {
  return pspush(ps_real(gxs->*field));
}

// 0|1|2 ->
template <class Style, Style GState::*field>
int op_set_style() {
  PSObject* style;
  if (psopget1(kInteger, &style, 0)) return 1;
  // Must come before the cast, which would turn a 3 into a Style without complaint.
  if (style->integer() < 0 || style->integer() > kLastLineStyle) return fail(PSERR_RANGECHECK);
  gxs->*field = static_cast<Style>(style->integer());
  return psopdec(1);
}

// -> 0|1|2
template <class Style, Style GState::*field>
int op_current_style() {
  return pspush(ps_int(static_cast<int32_t>(gxs->*field)));
}

// boolean ->
template <bool GState::*field>
int op_set_switch() {
  PSObject* on;
  if (psopget1(kBoolean, &on, 0)) return 1;
  gxs->*field = on->boolean();
  return psopdec(1);
}

// -> boolean
template <bool GState::*field>
int op_current_switch() {
  return pspush(ps_bool(gxs->*field));
}

// lengths offset ->
int op_setdash() {
  PSObject *lengths, *offset;
  if (psopget2(kArray, kNumber, &lengths, &offset, 1)) return 1;
  // Bounds the loop below, which writes one entry of dash.lengths for each element.
  if (lengths->length > kMaxDashCount) return fail(PSERR_LIMITCHECK);
  // Filled on the side and copied to the graphics state at the end, so a bad element leaves the
  // old dash in force.
  Dash dash{.offset = offset->number()};
  for (const PSObject& length : lengths->elements()) {
    if (psverify(kNumber, length)) return 1;
    if (length.number() < 0) return fail(PSERR_RANGECHECK);
    dash.lengths[dash.count++] = length.number();
  }
  const bool has_length = std::accumulate(dash.lengths.begin(), dash.lengths.end(), 0.0f) > 0;
  // An empty array is allowed and means a solid line. [0 3] passes; [0 0] is refused, for a
  // pattern without length would never advance.
  if (dash.count > 0 && !has_length) return fail(PSERR_RANGECHECK);
  gxs->dash = dash;
  return psopdec(2);
}

// -> lengths offset
int op_currentdash() {
  const Dash& dash = gxs->dash;
  // Sized by count, so entries of dash.lengths beyond it are not reported.
  std::vector<PSObject> lengths(dash.count);
  std::transform(dash.lengths.begin(), dash.lengths.begin() + dash.count, lengths.begin(), ps_real);
  PSObject array;
  return make_array(&array, lengths) || pspush({array, ps_real(dash.offset)});
}

// The set and current rows of a pair must name the same field, or the value read back would not be
// the one set.
constexpr OperatorEntry kEntries[] = {
    {OP_GSAVE, op_gsave},
    {OP_GRESTORE, op_grestore},
    {OP_GRESTOREALL, op_grestoreall},
    {OP_GSTATE, op_gstate},
    {OP_CURRENTGSTATE, op_currentgstate},
    {OP_SETGSTATE, op_setgstate},
    {OP_SETLINEWIDTH, op_setlinewidth},
    {OP_CURRENTLINEWIDTH, op_current_real<&GState::line_width>},
    {OP_SETMITERLIMIT, op_setmiterlimit},
    {OP_CURRENTMITERLIMIT, op_current_real<&GState::miter_limit>},
    {OP_SETFLAT, op_setflat},
    {OP_CURRENTFLAT, op_current_real<&GState::flatness>},
    {OP_SETLINECAP, op_set_style<LineCap, &GState::line_cap>},
    {OP_CURRENTLINECAP, op_current_style<LineCap, &GState::line_cap>},
    {OP_SETLINEJOIN, op_set_style<LineJoin, &GState::line_join>},
    {OP_CURRENTLINEJOIN, op_current_style<LineJoin, &GState::line_join>},
    {OP_SETSTROKEADJUST, op_set_switch<&GState::stroke_adjust>},
    {OP_CURRENTSTROKEADJUST, op_current_switch<&GState::stroke_adjust>},
    {OP_SETOVERPRINT, op_set_switch<&GState::overprint>},
    {OP_CURRENTOVERPRINT, op_current_switch<&GState::overprint>},
    {OP_SETDASH, op_setdash},
    {OP_CURRENTDASH, op_currentdash},
};

}  // namespace

const OperatorFamily kGStateOperators = kEntries;
