// Operators that steer execution, loops aside.

#include <vector>

#include "operators/frames.h"
#include "operators/operator_table.h"
#include "operators/results.h"

namespace {

// any -> whatever executing it leaves
int op_exec() {
  PSObject* object;
  return psopget(&object, 0) || psxpush(*object) || psopdec(1);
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
  return psopget(&object, 0) || push_frame({continuation(OP_STOPPED), *object}) || psopdec(1);
}

int finish_stopped() {
  const PSObject& just_popped = psc->exstack.base[psc->exstack.count];
  return pspush(ps_bool(just_popped.length != 0));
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
