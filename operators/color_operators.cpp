// Operators for colour, and for the rendering procedures, screens and halftones.

#include <algorithm>

#include "graphics/color/current_color.h"
#include "graphics/color/device_color.h"
#include "graphics/gstate.h"
#include "interp/array.h"
#include "operators/operator_table.h"

namespace {

// How far apart the procedures of neighbouring screens lie on the operand stack.
constexpr int kScreenOperands = 3;

// A procedure that was never set is handed out as an empty one.
int push_procedure(PSObject procedure) {
  // The parameter is a copy, so the new empty array goes to the operand stack only and the field
  // in the graphics state stays null.
  return (procedure.type == PSTYPE_NULL && psacreat(&procedure, PSATTR_EXEC, 0)) || pspush(procedure);
}

// name|array ->
int op_setcolorspace() {
  PSObject* description;
  // A nonzero result means failure and ends the chain, so the operand is popped only once the
  // colour space has been accepted.
  return psopget1(kName | kArray, &description, 0) || pssetcolorspace(*description) || psopdec(1);
}

// -> array
int op_currentcolorspace() {
  PSObject array;
  return pscurcolorspace(&array) || pspush(array);
}

// component ... [pattern] ->
int op_setcolor() {
  // The device is asked before pssetcolor changes the colour, and only while image fills are
  // allowed and output is on.
  if (psc->imagefill_allowed && !gxs->output_off) ask_device(DEV_FILLRESET);
  return pssetcolor();
}

// -> component ...
template <int (*current)(Color*), int count>
int op_current_in_model() {
  Color color;
  if (current(&color)) return 1;
  // Pushes the first `count` components in order, one for gray and four for CMYK. any_of stops at
  // the first push that fails, and its true then becomes the error result 1.
  return std::any_of(color.begin(), color.begin() + count, [](float component) { return pspush(ps_real(component)); });
}

// procedure ->
template <PSObject GState::*field>
int op_set_procedure() {
  PSObject* procedure;
  if (fetch_procedure(&procedure, 0)) return 1;
  // The pointer leads into the operand stack, so the procedure is copied out before the pop.
  gxs->*field = *procedure;
  return psopdec(1);
}

// -> procedure
template <PSObject GState::*field>
int op_current_procedure() {
  return push_procedure(gxs->*field);
}

// procedure ->
int op_settransfer() {
  PSObject* procedure;
  if (fetch_procedure(&procedure, 0)) return 1;
  gxs->transfer = {*procedure, *procedure, *procedure, ps_null()};
  return psopdec(1);
}

// -> procedure
int op_currenttransfer() { return push_procedure(gxs->transfer[kGrayTransfer]); }

// red green blue gray ->
int op_setcolortransfer() {
  PSObject *red, *green, *blue, *gray;
  // Gray is on top, at depth 0, and red is deepest, at 3. All four are checked before the state
  // changes, so a bad operand leaves the old transfer procedures whole.
  if (fetch_procedure(&gray, 0) || fetch_procedure(&blue, 1) || fetch_procedure(&green, 2) ||
      fetch_procedure(&red, 3)) {
    return 1;
  }
  // The order matters: op_currentcolortransfer pushes the elements from first to last, which puts
  // gray back on top.
  gxs->transfer = {*red, *green, *blue, *gray};
  return psopdec(4);
}

// -> red green blue gray
int op_currentcolortransfer() { return std::ranges::any_of(gxs->transfer, push_procedure); }

// frequency angle procedure, for each of red, green, blue and gray ->
int op_setcolorscreen() {
  // Filled aside and stored only when all four screens have been fetched, so an error halfway
  // leaves the current ones untouched.
  std::array<Screen, 4> screens;
  int depth = 0;
  // Runs backwards because the last screen, gray, is on top. The procedures are at depths 0, 3, 6
  // and 9, and the numbers of each start one deeper. At the end `depth` is 12, just the number of
  // operands to pop.
  for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen, depth += kScreenOperands) {
    PSObject* spot_function;
    float numbers[2];
    if (fetch_procedure(&spot_function, depth) || fetch_numbers(numbers, depth + 1)) return 1;
    *screen = {numbers[0], numbers[1], *spot_function};
  }
  gxs->screens = screens;
  return psopdec(depth);
}

// -> frequency angle procedure, for each of red, green, blue and gray
int op_currentcolorscreen() {
  // Goes forwards, so red ends up deepest, in the layout that op_setcolorscreen takes. A spot
  // function that is null comes out as an empty procedure.
  return std::ranges::any_of(gxs->screens, [](const Screen& screen) {
    return pspush({ps_real(screen.frequency), ps_real(screen.angle)}) || push_procedure(screen.spot_function);
  });
}

// dictionary ->
int op_sethalftone() {
  PSObject* halftone;
  if (psopget1(kDictionary, &halftone, 0)) return 1;
  // Only the operand's type has been checked here; the dictionary's entries are not looked at.
  gxs->halftone = *halftone;
  return psopdec(1);
}

// -> dictionary
int op_currenthalftone() { return pspush(gxs->halftone); }

// x y ->
int op_sethalftonephase() {
  PSObject *x, *y;
  // Both must be integers; a real fails before the phase is touched.
  if (psopget2(kInteger, kInteger, &x, &y, 1)) return 1;
  gxs->halftone_phase = {x->integer(), y->integer()};
  return psopdec(2);
}

// -> x y
int op_currenthalftonephase() { return pspush({ps_int(gxs->halftone_phase.x), ps_int(gxs->halftone_phase.y)}); }

// The templates are instantiated here, each getter paired with the number of components it pushes.
// pscurcolor and pssethsbcolor stand in the table directly, so they must deal with the operand
// stack themselves.
constexpr OperatorEntry kEntries[] = {
    {OP_SETCOLORSPACE, op_setcolorspace},
    {OP_CURRENTCOLORSPACE, op_currentcolorspace},
    {OP_SETCOLOR, op_setcolor},
    {OP_CURRENTCOLOR, pscurcolor},
    {OP_SETHSBCOLOR, pssethsbcolor},
    {OP_CURRENTGRAY, op_current_in_model<pscurgray, 1>},
    {OP_CURRENTRGBCOLOR, op_current_in_model<pscurrgbcolor, 3>},
    {OP_CURRENTHSBCOLOR, op_current_in_model<pscurhsbcolor, 3>},
    {OP_CURRENTCMYKCOLOR, op_current_in_model<pscurcmykcolor, 4>},
    {OP_SETBLACKGENERATION, op_set_procedure<&GState::black_generation>},
    {OP_CURRENTBLACKGENERATION, op_current_procedure<&GState::black_generation>},
    {OP_SETUNDERCOLORREMOVAL, op_set_procedure<&GState::undercolor_removal>},
    {OP_CURRENTUNDERCOLORREMOVAL, op_current_procedure<&GState::undercolor_removal>},
    {OP_SETTRANSFER, op_settransfer},
    {OP_CURRENTTRANSFER, op_currenttransfer},
    {OP_SETCOLORTRANSFER, op_setcolortransfer},
    {OP_CURRENTCOLORTRANSFER, op_currentcolortransfer},
    {OP_SETCOLORSCREEN, op_setcolorscreen},
    {OP_CURRENTCOLORSCREEN, op_currentcolorscreen},
    {OP_SETHALFTONE, op_sethalftone},
    {OP_CURRENTHALFTONE, op_currenthalftone},
    {OP_SETHALFTONEPHASE, op_sethalftonephase},
    {OP_CURRENTHALFTONEPHASE, op_currenthalftonephase},
};

}  // namespace

const OperatorFamily kColorOperators = kEntries;
