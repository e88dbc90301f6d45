// Operators that clip and paint, with the current path or with rectangles, and those that end a page.

#include "graphics/paint/fill.h"
#include "graphics/paint/stroke.h"
#include "graphics/path/clip.h"
#include "interp/dictionary.h"
#include "interp/execute.h"
#include "operators/number_list.h"
#include "operators/operator_table.h"

namespace {

constexpr int kNumbersPerRectangle = 4;

// These have no operands and no results.
int op_clip() { return psclip(FillRule::kNonzero); }
int op_eoclip() { return psclip(FillRule::kEvenOdd); }
int op_fill() { return psfill(FillRule::kNonzero); }
int op_eofill() { return psfill(FillRule::kEvenOdd); }

// ->
int op_clippath() {
  psclippath();
  return 0;
}

// Finds what the prolog has defined in systemdict.
bool find_in_prolog(std::string_view name, PSObject* procedure) {
  const PSObject* value = ps_dictfind(system_dictionary(), name);
  if (!value || value->type == PSTYPE_VOID) return false;
  *procedure = *value;
  return true;
}

// Checks the operands that give rectangles, the topmost of them at `depth`.
int check_rectangles(int depth) {
  PSObject* top;
  if (psopget1(kNumber | kArray | kString, &top, depth)) return 1;
  std::array<float, kNumbersPerRectangle> numbers;
  if (top->is_number()) return fetch_numbers(numbers, depth);
  const NumberList list(*top);
  if (list.size() % kNumbersPerRectangle != 0) return fail(PSERR_RANGECHECK);
  PSObject number;
  for (int i = 0; i < list.size(); ++i) {
    if (list.get(i, &number, PSERR_UNREGISTERED)) return 1;
  }
  return 0;
}

// x y width height | numbers ->
// Makes the current path of rectangles that have been checked.
int trace_rectangles() {
  PSObject draw;
  if (!find_in_prolog("@drawrect", &draw)) return fail(PSERR_UNDEFINED);
  clear_path(gxs->path);
  if (psc->opstack.top().is_number()) return psrunproc(draw);
  const NumberList list(psc->opstack.top());
  for (int first = 0; first < list.size(); first += kNumbersPerRectangle) {
    const OwnRoom own;  // the operands of @drawrect
    if (list.push(first, kNumbersPerRectangle) || psrunproc(draw)) return 1;
  }
  return psopdec(1);
}

// x y width height | numbers ->
int op_rectclip() {
  if (check_rectangles(0) || trace_rectangles() || op_clip()) return 1;
  clear_path(gxs->path);
  return 0;
}

// x y width height | numbers ->
int op_rectfill() {
  if (check_rectangles(0)) return 1;
  const SavedGState saved;
  return saved.failed() || trace_rectangles() || op_fill();
}

// x y width height | numbers, and perhaps a matrix for the stroke alone ->
int op_rectstroke() {
  PSObject* top;
  if (psopget(&top, 0)) return 1;
  const PSObject matrix = *top;
  const bool has_matrix = psismtx(matrix);
  if (check_rectangles(has_matrix)) return 1;
  const SavedGState saved;
  return saved.failed() || psopdec(has_matrix) || trace_rectangles() ||
         (has_matrix && (pspush(matrix) || psexop(OP_CONCAT))) || psstroke();
}

int send_page(PageRequest request) { return gxs->output_off ? 0 : send_to_device(DEV_PAGE, &request); }

// ->
int op_copypage() {
  const PSObject* copies = psdssrch(ps_name("#copies"));
  return send_page({true, copies && copies->type == PSTYPE_INTEGER ? copies->integer() : 1});
}

// ->
int op_erasepage() { return send_page({false, 0}); }

// ->
int op_showpage() {
  PSObject reset;
  return op_copypage() || op_erasepage() || (find_in_prolog("initgraphics", &reset) && psrunproc(reset));
}

// ->
int op_nulldevice() {
  gxs->output_off = true;
  gxs->ctm = {};
  return reselect_font();
}

constexpr OperatorEntry kEntries[] = {
    {OP_CLIP, op_clip},         {OP_EOCLIP, op_eoclip},
    {OP_INITCLIP, psclpini},    {OP_CLIPPATH, op_clippath},
    {OP_FILL, op_fill},         {OP_EOFILL, op_eofill},
    {OP_STROKE, psstroke},      {OP_RECTCLIP, op_rectclip},
    {OP_RECTFILL, op_rectfill}, {OP_RECTSTROKE, op_rectstroke},
    {OP_COPYPAGE, op_copypage}, {OP_ERASEPAGE, op_erasepage},
    {OP_SHOWPAGE, op_showpage}, {OP_NULLDEVICE, op_nulldevice},
};

}  // namespace

const OperatorFamily kPaintingOperators = kEntries;
