// Operators that show, measure and trace strings.

#include <algorithm>
#include <vector>

#include "graphics/text/show.h"
#include "interp/stacks.h"
#include "operators/number_list.h"
#include "operators/operator_table.h"
#include "operators/point_operands.h"

namespace {

// Runs an action with the top operands off the stack, where the document's procedures do not expect them. They come
// back if it fails before any of the document's code has run (a kshow or cshow procedure, a Type 3 glyph's); after
// that the stack is the document's, and stays as a failing procedure left it, as an image's data procedure leaves it.
template <int count, class Action>
int without_operands(Action action) {
  PsStack& stack = psc->opstack;
  std::array<PSObject, count> operands;
  stack.count -= count;
  const int below = stack.count;
  std::copy_n(stack.base + below, count, operands.begin());
  const uint64_t runs = psc->nested_runs;
  if (action() == 0) return 0;
  if (psc->error_code == PSERR_UNWINDING || psc->nested_runs != runs) return 1;
  stack.count = std::min(stack.count, below);
  stack.append(operands);
  return 1;
}

int fetch_string(Bytes* string, int depth = 0) {
  PSObject* operand;
  if (psopget1(kString, &operand, depth)) return 1;
  *string = operand->bytes();
  return 0;
}

// Reads cx, cy and char, which lies at `depth`.
int fetch_character_spacing(Spacing* spacing, int depth) {
  PSObject* character;
  if (psopget1(kInteger, &character, depth)) return 1;
  spacing->character = character->integer();
  return fetch_point(&spacing->after_character, depth + 1);
}

// string ->
int op_show() {
  Bytes string;
  return fetch_string(&string) || without_operands<1>([&] { return psshow(std::nullopt, string); });
}

// ax ay string ->
int op_ashow() {
  Bytes string;
  Spacing spacing;
  if (fetch_string(&string) || fetch_point(&spacing.each, 1)) return 1;
  return without_operands<3>([&] { return psshow(spacing, string); });
}

// cx cy char string ->
int op_widthshow() {
  Bytes string;
  Spacing spacing;
  if (fetch_string(&string) || fetch_character_spacing(&spacing, 1)) return 1;
  return without_operands<4>([&] { return psshow(spacing, string); });
}

// cx cy char ax ay string ->
int op_awidthshow() {
  Bytes string;
  Spacing spacing;
  if (fetch_string(&string) || fetch_point(&spacing.each, 1) || fetch_character_spacing(&spacing, 3)) return 1;
  return without_operands<6>([&] { return psshow(spacing, string); });
}

int show_with_procedure(int (*show)(const PSObject&, Bytes)) {
  Bytes string;
  PSObject* operand;
  if (fetch_string(&string) || fetch_procedure(&operand, 1)) return 1;
  const PSObject procedure = *operand;
  return without_operands<2>([&] { return show(procedure, string); });
}

// procedure string ->
int op_kshow() { return show_with_procedure(pskshow); }
int op_cshow() { return show_with_procedure(pscshow); }

// name ->
int op_glyphshow() {
  PSObject* name;
  if (psopget1(kName, &name, 0)) return 1;
  const char* const text = name->text().data();
  return without_operands<1>([&] { return psglyphshow(text); });
}

int show_with_steps(std::initializer_list<float Point::*> axes) {
  PSObject *text, *source;
  if (psopget2(kString, kArray | kString, &text, &source, 1)) return 1;
  const Bytes string = text->bytes();
  if (string.empty()) return psopdec(2);
  // A step for every byte, whatever the font makes of the bytes, and counted before anything is drawn.
  const NumberList numbers(*source);
  if (static_cast<size_t>(std::max(numbers.size(), 0)) / axes.size() < string.size()) return fail(PSERR_RANGECHECK);
  std::vector<Point> steps(string.size());
  int index = 0;
  for (Point& step : steps) {
    for (const auto axis : axes) {
      PSObject number;
      if (numbers.get(index++, &number, PSERR_UNREGISTERED)) return 1;
      step.*axis = number.number();
    }
  }
  poll_work(index);
  return without_operands<2>([&] { return psxyshow(steps, string); });
}

// string numbers ->
int op_xshow() { return show_with_steps({&Point::x}); }
int op_yshow() { return show_with_steps({&Point::y}); }
int op_xyshow() { return show_with_steps({&Point::x, &Point::y}); }

// string -> wx wy
int op_stringwidth() {
  Bytes string;
  return fetch_string(&string) || without_operands<1>([&] {
           Point width;
           return psstringwidth(nullptr, string, &width) || pspush({ps_real(width.x), ps_real(width.y)});
         });
}

// string for-stroking ->
int op_charpath() {
  Bytes string;
  PSObject* for_stroking;
  if (psopget1(kBoolean, &for_stroking, 0) || fetch_string(&string, 1)) return 1;
  return without_operands<2>([&] { return pscharpath(string); });
}

// wx wy ->
int op_setcharwidth() {
  Point width;
  if (fetch_point(&width, 0)) return 1;
  psc->charwidth_x = width.x;
  psc->charwidth_y = width.y;
  return psopdec(2);
}

constexpr OperatorEntry kEntries[] = {
    {OP_SHOW, op_show},
    {OP_ASHOW, op_ashow},
    {OP_WIDTHSHOW, op_widthshow},
    {OP_AWIDTHSHOW, op_awidthshow},
    {OP_KSHOW, op_kshow},
    {OP_CSHOW, op_cshow},
    {OP_GLYPHSHOW, op_glyphshow},
    {OP_XSHOW, op_xshow},
    {OP_YSHOW, op_yshow},
    {OP_XYSHOW, op_xyshow},
    {OP_STRINGWIDTH, op_stringwidth},
    {OP_CHARPATH, op_charpath},
    {OP_SETCHARWIDTH, op_setcharwidth},
};

}  // namespace

const OperatorFamily kTextOperators = kEntries;
