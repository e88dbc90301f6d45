// Operators that build the current path, change it as a whole, and ask about it.

#include <algorithm>

#include "graphics/gstate.h"
#include "graphics/paint/stroke.h"
#include "graphics/path/arc.h"
#include "graphics/path/hit_test.h"
#include "interp/execute.h"
#include "operators/number_list.h"
#include "operators/operator_table.h"
#include "operators/point_operands.h"
#include "operators/results.h"

namespace {

// Pushes x before y and the first point before the second, so that second.y ends on top, the order
// op_arcto and op_pathbbox promise.
int push_points(Point first, Point second) {
  return pspush({ps_real(first.x), ps_real(first.y), ps_real(second.x), ps_real(second.y)});
}

// The current point is the last one in the path, given in user space. An empty path has none and
// fails with `nocurrentpoint`, which is how op_rcurveto and the arct operators refuse to start a
// path.
int get_current_point(Point* point) {
  const int size = PATH_Size(*gxs->path);
  return size == 0 ? fail(PSERR_NOCURRENTPOINT) : PATH_GetPoint(*gxs->path, size - 1, point, Space::kUser);
}

// ->
int op_newpath() {
  clear_path(gxs->path);
  return 0;
}

// x y ->
int add_point(PathKind kind, bool relative) {
  Point point;
  // The order of the chain matters: the operands are popped only once the path has taken the
  // point, so a failure leaves both numbers on the stack.
  return fetch_point(&point) || PATH_AddPoint(gxs->path.edit(), kind, point, Space::kUser, relative) || psopdec(2);
}
int op_moveto() { return add_point(PATH_MOVETO, false); }
int op_rmoveto() { return add_point(PATH_MOVETO, true); }
int op_lineto() { return add_point(PATH_LINETO, false); }
int op_rlineto() { return add_point(PATH_LINETO, true); }

// x1 y1 x2 y2 x3 y3 ->
int op_curveto() {
  std::array<Point, 3> points;
  return fetch_points(points) || append_curve(gxs->path.edit(), points) || psopdec(6);
}

// dx1 dy1 dx2 dy2 dx3 dy3 ->
int op_rcurveto() {
  std::array<Point, 3> points;
  Point start;
  if (fetch_points(points) || get_current_point(&start)) return 1;
  // Each offset counts from the starting point, not from the point before it. From (10, 10), the
  // offsets (1, 0), (2, 0) and (3, 3) give (11, 10), (12, 10) and (13, 13).
  for (Point& point : points) point = start + point;
  return append_curve(gxs->path.edit(), points) || psopdec(6);
}

// A line leads to the start of an arc, if there is a point to lead from.
int append_arc(std::span<const Curve> curves) {
  Path& path = gxs->path.edit();
  // The start of the first curve is read without a look at the size, so callers must pass at least
  // one curve. In an empty path that start becomes a moveto.
  if (PATH_AddPoint(path, PATH_Size(path) ? PATH_LINETO : PATH_MOVETO, curves[0].start, Space::kUser)) return 1;
  return std::ranges::any_of(curves, [&](const Curve& curve) { return append_curve(path, curve.points); });
}

// x y radius from to ->
int add_arc(Turn turn) {
  std::array<float, 5> operands;
  if (fetch_numbers(operands)) return 1;
  const auto [x, y, radius, from, to] = operands;
  ArcCurves curves;
  // The curves fill the front of a fixed array, and the answer says how many were made. Only those
  // may be appended; the rest of the array holds no part of this arc.
  const int count = psarc2curve({x, y}, radius, from, to, turn, &curves);
  return append_arc(std::span(curves).first(count)) || psopdec(5);
}
int op_arc() { return add_arc(Turn::kAnticlockwise); }
int op_arcn() { return add_arc(Turn::kClockwise); }

// x1 y1 x2 y2 radius ->
int round_corner(Corner* piece) {
  Corner lines;
  PSObject* radius;
  // The radius is on top, so x2 y2 are fetched from depth 1 and x1 y1 from depth 3. The current
  // point comes last and needs no operand.
  if (psopget1(kNumber, &radius, 0) || fetch_point(&lines.end, 1) || fetch_point(&lines.corner, 3) ||
      get_current_point(&lines.start)) {
    return 1;
  }
  // The result has three meanings: 0 for a piece that can be drawn, kNoCorner where no arc fits,
  // and anything else for a failure, which is passed on before the path changes.
  const int result = psarct2arc3(lines, radius->number(), piece);
  if (result != kNoCorner) return result || append_arc(std::array{psarc32curve(*piece)}) || psopdec(5);
  *piece = {lines.corner, lines.corner, lines.corner};
  // Without an arc the line runs to the corner itself. The piece has been set to the corner
  // throughout, so `arcto` then answers that point twice.
  return PATH_AddPoint(gxs->path.edit(), PATH_LINETO, lines.corner, Space::kUser) || psopdec(5);
}

int op_arct() {
  Corner piece;
  return round_corner(&piece);
}

// x1 y1 x2 y2 radius -> the two tangent points
int op_arcto() {
  Corner piece;
  // The pieces are pushed after round_corner has popped its five operands, so the four results
  // take less room than the operands did.
  return round_corner(&piece) || push_points(piece.start, piece.end);
}

// ->
int op_closepath() {
  PATH_Close(gxs->path.edit());
  return 0;
}

// ->
int op_flattenpath() { return PATH_Flatten(gxs->path.edit()); }

// ->
int op_reversepath() {
  PATH_Reverse(gxs->path.edit());
  return 0;
}

// -> x y
int op_currentpoint() {
  Point point;
  return get_current_point(&point) || pspush({ps_real(point.x), ps_real(point.y)});
}

// -> llx lly urx ury
int op_pathbbox() {
  Box box;
  return PATH_GetBBox(*gxs->path, &box, Space::kUser) || push_points(box.low, box.high);
}

// llx lly urx ury ->
int op_setbbox() {
  Box box;
  if (fetch_point(&box.high) || fetch_point(&box.low, 2)) return 1;
  // Equal edges pass, so a box without width or height is accepted, while 5 0 4 9 fails because 5
  // exceeds 4. The check comes before the path is touched.
  if (box.low.x > box.high.x || box.low.y > box.high.y) return fail(PSERR_RANGECHECK);
  PATH_SetBBox(gxs->path.edit(), box);
  return psopdec(4);
}

// Pairs an operator with how many numbers it takes from the data of an encoded user path. The
// count must match what the operator pops, or operands would be left behind or missing.
struct UserPathStep {
  PsOperator number;
  int operand_count;
};

// By opcode. The next opcode is that of `ucache`, which has nothing to do.
constexpr UserPathStep kUserPathSteps[] = {
    {OP_SETBBOX, 4},  {OP_MOVETO, 2}, {OP_RMOVETO, 2}, {OP_LINETO, 2}, {OP_RLINETO, 2},   {OP_CURVETO, 6},
    {OP_RCURVETO, 6}, {OP_ARC, 5},    {OP_ARCN, 5},    {OP_ARCT, 5},   {OP_CLOSEPATH, 0},
};
// The table has 11 rows, so opcodes 0 to 10 index it and 11 is this one. Adding or moving a row
// changes the meaning of the opcodes.
constexpr uint8_t kCacheOpcode = std::size(kUserPathSteps);

// A byte above this repeats the next step by as much as it is above.
constexpr uint8_t kRepeatBase = 32;

// Pushes the step's numbers and runs its operator as if the document had called it. `next` is
// shared by all the steps of one path and moves on only after success.
int run_user_path_step(const UserPathStep& step, const NumberList& data, int& next) {
  poll_work();
  const int count_before = psc->opstack.count;
  if (!(data.push(next, step.operand_count) || psexop(step.number))) {
    next += step.operand_count;
    return 0;
  }
  // A failed step may leave some of its numbers behind. Putting the count back leaves the operand
  // of `uappend` on top, as it was.
  psc->opstack.count = count_before;
  return 1;
}

int append_user_path(const NumberList& data, std::span<const uint8_t> opcodes) {
  int next = 0;
  int repeats = 1;
  for (const uint8_t opcode : opcodes) {
    // Byte 34 sets the count to 2, so a following 3 runs `lineto` twice and takes four numbers. Of
    // two such bytes in a row the later one counts, and one at the end does nothing.
    if (opcode > kRepeatBase) {
      repeats = opcode - kRepeatBase;
      continue;
    }
    // Guards the table index below: bytes 12 to 32 are neither steps nor repeats.
    if (opcode > kCacheOpcode) return fail(PSERR_TYPECHECK);
    for (; opcode != kCacheOpcode && repeats > 0; --repeats) {
      if (run_user_path_step(kUserPathSteps[opcode], data, next)) return 1;
    }
    // A repeat count serves one opcode only, even the cache opcode, which runs nothing.
    repeats = 1;
  }
  return 0;
}

// [data opcodes] ->
int op_uappendencoded() {
  PSObject* user_path;
  if (psopget1(kArray, &user_path, 0)) return 1;
  const std::span<const PSObject> parts = user_path->elements();
  if (parts.size() != 2) return fail(PSERR_TYPECHECK);
  poll_bytes(parts[1].length);
  // Both parts are checked before they are read as numbers and bytes, and the array stays on the
  // stack until all the steps have run.
  return psverify(kArray | kString, parts[0]) || psverify(kString, parts[1]) ||
         append_user_path(NumberList(parts[0]), parts[1].bytes()) || psopdec(1);
}

// x y -> bool
int test_fill(FillRule rule) {
  Point point;
  bool inside;
  // The point goes through the current matrix before the test. `inside` has no value until the
  // test succeeds, and the chain reads it only then.
  return fetch_point(&point) || PATH_PointInside(gxs->path.edit(), pstrans(gxs->ctm, point), rule, &inside) ||
         replace_operands(2, ps_bool(inside));
}
int op_xyinfill() { return test_fill(FillRule::kNonzero); }
int op_xyineofill() { return test_fill(FillRule::kEvenOdd); }

// x y -> bool
int op_xyinstroke() {
  Point point;
  bool along;
  return fetch_point(&point) || PATH_PointAlong(gxs->path.edit(), pstrans(gxs->ctm, point), &along) ||
         replace_operands(2, ps_bool(along));
}

// -> whether the current path enters the one that the last `gsave` kept
int op_intersectingpaths() {
  // Without a saved state the index below would be -1. At depth 3 the last saved state is entry 2.
  if (psc->gstate_depth == 0) return fail(PSERR_UNREGISTERED);
  Path& area = psc->gstate_stack[psc->gstate_depth - 1].path.edit();
  bool intersecting;
  return PATH_Intersecting(area, gxs->path.edit(), &intersecting) || pspush(ps_bool(intersecting));
}

constexpr OperatorEntry kEntries[] = {
    {OP_NEWPATH, op_newpath},
    {OP_MOVETO, op_moveto},
    {OP_RMOVETO, op_rmoveto},
    {OP_LINETO, op_lineto},
    {OP_RLINETO, op_rlineto},
    {OP_CURVETO, op_curveto},
    {OP_RCURVETO, op_rcurveto},
    {OP_ARC, op_arc},
    {OP_ARCN, op_arcn},
    {OP_ARCT, op_arct},
    {OP_ARCTO, op_arcto},
    {OP_CLOSEPATH, op_closepath},
    {OP_FLATTENPATH, op_flattenpath},
    {OP_REVERSEPATH, op_reversepath},
    {OP_STROKEPATH, psstrokepath},
    {OP_CURRENTPOINT, op_currentpoint},
    {OP_PATHBBOX, op_pathbbox},
    {OP_SETBBOX, op_setbbox},
    {OP_UAPPENDENCODED, op_uappendencoded},
    {OP_XYINFILL, op_xyinfill},
    {OP_XYINEOFILL, op_xyineofill},
    {OP_XYINSTROKE, op_xyinstroke},
    {OP_INTERSECTINGPATHS, op_intersectingpaths},
};

}  // namespace

const OperatorFamily kPathOperators = kEntries;
