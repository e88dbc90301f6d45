// The looping operators and `exit`.
//
// An operator only checks its operands and pushes its frame; every turn, the first one too, is taken by the
// continuation. A turn brings the continuation back before anything can fail, so an error handler that returns finds
// the frame whole.

#include <cmath>
#include <limits>
#include <utility>

#include "graphics/gstate.h"
#include "interp/dictionary.h"
#include "interp/file_support.h"
#include "interp/object_utilities.h"
#include "operators/frames.h"
#include "operators/operator_table.h"
#include "operators/results.h"

namespace {

// The entries that a loop keeps below its continuation; 0 for an operator that is no loop.
constexpr int state_size(int number) {
  switch (number) {
    case OP_LOOP: return 1;
    case OP_REPEAT:
    case OP_FILENAMEFORALL: return 2;
    case OP_FORALL: return 3;
    case OP_FOR: return 4;
    case OP_PATHFORALL: return 6;
    default: return 0;
  }
}

// For a continuation that has just been popped: its state, bottom first.
PSObject* state_of(PsOperator loop) { return &psc->exstack.top(state_size(loop) - 1); }

int take_turn(const PSObject& procedure) {
  ++psc->exstack.count;
  return start_procedure(procedure);
}

int end_loop(PsOperator loop) { return psxdec(state_size(loop)); }

// proc ->
int op_loop() {
  PSObject* procedure;
  return fetch_procedure(&procedure, 0) || push_frame({*procedure, continuation(OP_LOOP)}) || psopdec(1);
}

int continue_loop() { return take_turn(*state_of(OP_LOOP)); }

// count proc ->
int op_repeat() {
  PSObject *count, *procedure;
  if (fetch_procedure(&procedure, 0) || psopget1(kInteger, &count, 1)) return 1;
  if (count->integer() < 0) return fail(PSERR_RANGECHECK);
  return push_frame({*count, *procedure, continuation(OP_REPEAT)}) || psopdec(2);
}

int continue_repeat() {
  PSObject* const state = state_of(OP_REPEAT);
  PSObject &remaining = state[0], &procedure = state[1];
  if (remaining.integer() == 0) return end_loop(OP_REPEAT);
  remaining = ps_int(remaining.integer() - 1);
  return take_turn(procedure);
}

// initial increment limit proc ->
int op_for() {
  PSObject *initial, *increment, *limit, *procedure;
  if (fetch_procedure(&procedure, 0) || psopget3(kNumber, kNumber, kNumber, &initial, &increment, &limit, 3)) return 1;
  if (!psc->exstack.has_room(state_size(OP_FOR) + 2)) return fail(PSERR_EXECSTACKOVERFLOW);
  if (increment->type == PSTYPE_REAL) ps_make_real(initial);
  return push_frame({*initial, *increment, *limit, *procedure, continuation(OP_FOR)}) || psopdec(4);
}

bool is_greater(const PSObject& a, const PSObject& b) {
  return a.type == PSTYPE_INTEGER && b.type == PSTYPE_INTEGER ? a.integer() > b.integer() : a.number() > b.number();
}

// An integer that wrapped would start all over, so it goes beyond every limit instead.
PSObject next_control(const PSObject& control, const PSObject& increment) {
  if (control.type == PSTYPE_REAL) return ps_real(control.real() + increment.number());
  const int64_t next = int64_t{control.integer()} + increment.integer();
  if (std::in_range<int32_t>(next)) return ps_int(static_cast<int32_t>(next));
  return ps_real(std::copysign(std::numeric_limits<float>::infinity(), increment.number()));
}

int continue_for() {
  PSObject* const state = state_of(OP_FOR);
  PSObject &control = state[0], &increment = state[1], &limit = state[2], &procedure = state[3];
  if (increment.number() < 0 ? is_greater(limit, control) : is_greater(control, limit)) return end_loop(OP_FOR);
  if (take_turn(procedure) || pspush(control)) return 1;
  control = next_control(control, increment);
  return 0;
}

// array|string|dict proc ->
int op_forall() {
  PSObject *container, *procedure;
  if (fetch_procedure(&procedure, 0) || psopget1(kArray | kString | kDictionary, &container, 1)) return 1;
  return push_frame({ps_int(0), *container, *procedure, continuation(OP_FORALL)}) || psopdec(2);
}

int push_member(const PSObject& container, int index) {
  if (container.type == PSTYPE_ARRAY) return pspush(container.elements()[index]);
  if (container.type == PSTYPE_STRING) return pspush(ps_int(container.bytes()[index]));
  const DictEntry* const entry = dictionary_entry(container.dictionary(), index);
  return pspush({entry->key, entry->value});
}

int continue_forall() {
  PSObject* const state = state_of(OP_FORALL);
  PSObject &index = state[0], &container = state[1], &procedure = state[2];
  const int current = index.integer();
  if (current >= member_count(container)) return end_loop(OP_FORALL);
  index = ps_int(current + 1);
  return take_turn(procedure) || push_member(container, current);
}

// move_proc line_proc curve_proc close_proc ->
int op_pathforall() {
  PSObject *move, *line, *curve, *close;
  if (fetch_procedure(&close, 0) || fetch_procedure(&curve, 1) || fetch_procedure(&line, 2) ||
      fetch_procedure(&move, 3)) {
    return 1;
  }
  if (PATH_Size(*gxs->path) == 0) return psopdec(4);
  if (!psc->exstack.has_room(state_size(OP_PATHFORALL) + 1)) return fail(PSERR_EXECSTACKOVERFLOW);
  poll_bytes(PATH_Size(*gxs->path) * sizeof(PathPoint));
  const Ref<Path> clone = PATH_Clone(*gxs->path);
  const PSObject path{.type = PSTYPE_PATH, .value = static_cast<uint64_t>(OBJ_Publish(header_of(clone.get())))};
  return push_frame({ps_int(0), path, *move, *line, *curve, *close, continuation(OP_PATHFORALL)}) || psopdec(4);
}

int push_path_points(const Path& path, int first, int end) {
  for (int index = first; index < end; ++index) {
    Point point;
    if (PATH_GetPoint(path, index, &point, Space::kUser) || pspush({ps_real(point.x), ps_real(point.y)})) return 1;
  }
  return 0;
}

// A path keeps `closepath` as a line, so the close procedure runs just once, after the last point.
int continue_pathforall() {
  constexpr int kClosed = -1;
  PSObject* const state = state_of(OP_PATHFORALL);
  PSObject &index = state[0], &held_path = state[1], &move = state[2], &line = state[3], &curve = state[4],
           &close = state[5];
  const int first = index.integer();
  if (first == kClosed) {
    OBJ_Revoke(held_path.handle());
    return end_loop(OP_PATHFORALL);
  }
  const Path& path = *body_of<Path>(OBJ_Resolve(held_path.handle()));
  if (first >= PATH_Size(path)) {
    index = ps_int(kClosed);
    return take_turn(close);
  }
  const PathKind kind = path.points[first].kind;
  const int end = std::min(first + (kind == PATH_CURVETO ? 3 : 1), PATH_Size(path));
  index = ps_int(end);
  return take_turn(kind == PATH_MOVETO   ? move
                   : kind == PATH_LINETO ? line
                                         : curve) ||
         push_path_points(path, first, end);
}

int visit_file_name(const std::optional<std::string>& name) {
  if (!name) return end_loop(OP_FILENAMEFORALL);
  const PSObject* const state = state_of(OP_FILENAMEFORALL);
  PSObject procedure = state[0], scratch = state[1];
  return take_turn(procedure) || store_prefix(&scratch, std::string_view(*name).substr(0, scratch.length)) ||
         pspush(scratch);
}

int continue_filenameforall() {
  // Reading the directory may trap, and the frame has to be whole then.
  ++psc->exstack.count;
  const std::optional<std::string> name = psfdirnext();
  return psxdec(1) || visit_file_name(name);
}

// template proc scratch ->
int op_filenameforall() {
  PSObject *pattern, *procedure, *scratch;
  if (psopget1(kString, &scratch, 0) || fetch_procedure(&procedure, 1) || psopget1(kString, &pattern, 2)) return 1;
  if (pattern->length > kMaxFileName) return fail(PSERR_LIMITCHECK);
  const std::optional<std::string> first_name = psfdirnext(pattern->text());
  if (push_frame({*procedure, *scratch, continuation(OP_FILENAMEFORALL)}) || psopdec(3)) return 1;
  return psxdec(1) || visit_file_name(first_name);
}

// Only the loops' own continuations are operator objects of these numbers on the execution stack, so the number tells.
bool is_loop(const PSObject& entry) { return entry.type == PSTYPE_OPERATOR && state_size(entry.integer()) > 0; }

// ->
int op_exit() {
  const PSObject* const innermost = find_executing([](const PSObject& entry) {
    return is_loop(entry) || entry.type == PSTYPE_FILE ||
           (entry.type == PSTYPE_OPERATOR && entry.integer() == OP_STOPPED);
  });
  if (!innermost) return end_run(PSFATAL_EXIT);
  if (!is_loop(*innermost)) return fail(PSERR_INVALIDEXIT);
  cut_execution_stack(height_of(innermost) - state_size(innermost->integer()));
  return 0;
}

constexpr OperatorEntry kEntries[] = {
    {OP_LOOP, op_loop, continue_loop},
    {OP_REPEAT, op_repeat, continue_repeat},
    {OP_FOR, op_for, continue_for},
    {OP_FORALL, op_forall, continue_forall},
    {OP_PATHFORALL, op_pathforall, continue_pathforall},
    {OP_FILENAMEFORALL, op_filenameforall, continue_filenameforall},
    {OP_EXIT, op_exit},
};

}  // namespace

const OperatorFamily kLoopOperators = kEntries;
