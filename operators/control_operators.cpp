// Operators that steer execution, loops aside.

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "operators/frames.h"
#include "operators/operator_table.h"
#include "operators/results.h"

namespace {

// The prolog's code binds the operators that it runs itself, so an operator or a name that it executes with `exec` or
// `stopped` was chosen by the document: a handler or procedure that the document stored where the prolog looks. That
// runs as the document's code, above an empty procedure of the document's (see interp/room.h).
bool runs_for_document(const PSObject& object) {
  const bool chosen = object.type == PSTYPE_OPERATOR || object.type == PSTYPE_NAME || object.type == PSTYPE_IMMNAME;
  return chosen && object.is_executable() && running_own_code();
}

// Where the empty procedure lies. Arrays are told apart by their address, so it has one of its own.
const PSObject no_elements{};

std::array<PSObject, 2> document_frame() {
  return {ps_int(0), composite_object(PSTYPE_ARRAY, &no_elements).with_attributes(PSATTR_EXEC | PSATTR_RUNNING)};
}

// Pushes the operand for execution, with what is under it, and pops it.
int execute_operand(const PSObject& object, std::span<const PSObject> under) {
  std::array<PSObject, 4> frame;
  const auto end = std::ranges::copy(under, frame.begin()).out;
  const auto object_at = runs_for_document(object) ? std::ranges::copy(document_frame(), end).out : end;
  *object_at = object;
  const std::span<const PSObject> entries(frame.begin(), object_at + 1);
  if (!psc->exstack.has_room(static_cast<int>(entries.size()))) return fail(PSERR_EXECSTACKOVERFLOW);
  psc->exstack.append(entries);
  return psopdec(1);
}

// any -> whatever executing it leaves
int op_exec() {
  PSObject* object;
  if (psopget(&object, 0)) return 1;
  if (object->type == PSTYPE_ARRAY) return psxpush(*object) || psopdec(1);
  return execute_operand(*object, {});
}

// bool proc ->
int op_if() {
  PSObject *condition, *procedure;
  if (fetch_procedure(&procedure, 0) || psopget1(kBoolean, &condition, 1)) return 1;
  return (condition->boolean() && start_procedure(*procedure)) || psopdec(2);
}

// bool proc_if_true proc_if_false ->
int op_ifelse() {
  PSObject *condition, *if_true, *if_false;
  if (fetch_procedure(&if_false, 0) || fetch_procedure(&if_true, 1) || psopget1(kBoolean, &condition, 2)) return 1;
  return start_procedure(condition->boolean() ? *if_true : *if_false) || psopdec(3);
}

// any -> whatever executing it leaves, and whether it ended in `stop`
int op_stopped() {
  PSObject* object;
  const PSObject continuation_entry = continuation(OP_STOPPED);
  take_back_reserves();
  return psopget(&object, 0) || execute_operand(*object, {&continuation_entry, 1});
}

// After a stop the stack may be as full as an error left it, and the answer is the interpreter's, as the offending
// object of the error was.
int finish_stopped() {
  const PSObject& just_popped = psc->exstack.base[psc->exstack.count];
  if (just_popped.length == 0) return pspush(ps_bool(false));
  const OwnRoom own;
  return pspush(ps_bool(true));
}

// ->
int op_stop() {
  PSObject* const stopped = find_executing([](const PSObject& entry) { return entry.is_continuation(OP_STOPPED); });
  if (!stopped) return end_run(PSFATAL_STOP);
  stopped->length = 1;
  cut_execution_stack(height_of(stopped) + 1);
  return 0;
}

// ->
int op_quit() {
  cut_execution_stack(0);
  return 0;
}

// -> number of entries
int op_countexecstack() { return pspush(ps_int(psc->exstack.count)); }

// A continuation becomes the plain operator, which trusts nothing on the execution stack.
PSObject harmless_copy(const PSObject& entry) {
  if (entry.type == PSTYPE_PATH) return ps_null();
  if (entry.type == PSTYPE_OPERATOR && entry.is_running()) return ps_oper(entry.integer());
  return entry.without_attributes(PSATTR_RUNNING);
}

// array -> subarray with the execution stack, bottom first
int op_execstack() {
  PSObject* array;
  if (psopget1(kArray, &array, 0)) return 1;
  std::vector<PSObject> copies;
  for (const PSObject& entry : psc->exstack.entries()) copies.push_back(harmless_copy(entry));
  return store_prefix(array, copies);
}

constexpr OperatorEntry kEntries[] = {
    {OP_EXEC, op_exec},
    {OP_IF, op_if},
    {OP_IFELSE, op_ifelse},
    {OP_STOPPED, op_stopped, finish_stopped},
    {OP_STOP, op_stop},
    {OP_QUIT, op_quit},
    {OP_COUNTEXECSTACK, op_countexecstack},
    {OP_EXECSTACK, op_execstack},
};

}  // namespace

const OperatorFamily kControlOperators = kEntries;
