// Operators on virtual memory, and on the values and switches of the context.

#include "interp/dictionary.h"
#include "interp/execute.h"
#include "interp/object_utilities.h"
#include "interp/vm.h"
#include "operators/operator_table.h"
#include "operators/results.h"
#include "runtime/numeric.h"

namespace {

constexpr int kMaxReclaimCode = 2;
constexpr int kMaxObjectFormat = 4;

// -> save
int op_save() {
  // A save whose object is lost could never be restored.
  if (!psc->opstack.has_room(1)) return fail(PSERR_STACKOVERFLOW);
  const int level = pssave();
  return level < 0 || pspush(ps_save(level));
}

// save ->
int op_restore() {
  PSObject* save;
  return psopget1(kSave, &save, 0) || psrestor(save->integer()) || psopdec(1);
}

// -> open saves, bytes used, bytes in all
int op_vmstatus() {
  const int64_t left = current_vm_mode() == VMMODE_GLOBAL ? psc->global_vm_left : psc->local_vm_left;
  return pspush(
      {ps_int(psc->save_level - 1), ps_int(saturate<int32_t>(kNominalVMSize - left)), ps_int(kNominalVMSize)});
}

// code -> ; there is no garbage collector to tell
int op_vmreclaim() {
  PSObject* code;
  if (psopget1(kInteger, &code, 0)) return 1;
  if (code->integer() < -kMaxReclaimCode || code->integer() > kMaxReclaimCode) return fail(PSERR_RANGECHECK);
  return psopdec(1);
}

// bytes ->
int op_setvmthreshold() {
  PSObject* bytes;
  return psopget1(kInteger, &bytes, 0) || psopdec(1);
}

// bool ->
int op_setglobal() {
  PSObject* global;
  if (psopget1(kBoolean, &global, 0)) return 1;
  current_vm_mode() = global->boolean() ? VMMODE_GLOBAL : VMMODE_LOCAL;
  return psresetfontdir() || psopdec(1);
}

// -> bool
int op_currentglobal() { return pspush(ps_bool(current_vm_mode() == VMMODE_GLOBAL)); }

// any -> whether it may be stored in a global container
int op_scheck() {
  PSObject* object;
  return psopget(&object, 0) || replace_operands(1, ps_bool(!is_local(*object)));
}

// format ->
int op_setobjectformat() {
  PSObject* format;
  if (psopget1(kInteger, &format, 0)) return 1;
  if (format->integer() < 0 || format->integer() > kMaxObjectFormat) return fail(PSERR_RANGECHECK);
  current_object_format() = format->integer();
  return psopdec(1);
}

// -> format
int op_currentobjectformat() { return pspush(ps_int(current_object_format())); }

// -> milliseconds
int op_usertime() {
  psclock(PsClock::kUserTime);
  return pspush(ps_int(psc->user_time));
}

// -> milliseconds
int op_realtime() {
  psclock(PsClock::kRealTime);
  return pspush(ps_int(psc->real_time));
}

// -> integer
int op_serialnumber() { return pspush(ps_int(psc->serial_number)); }

int pop_into_switch(int32_t* setting) {
  PSObject* on;
  if (psopget1(kBoolean, &on, 0)) return 1;
  *setting = on->boolean();
  return psopdec(1);
}

// bool ->
int op_limitaccess() { return pop_into_switch(&psc->limit_access); }
int op_errortrap() { return pop_into_switch(&psc->error_trap); }

// ->
int op_setimagefill() {
  psc->image_fill = 1;
  return 0;
}

// The page is the embedder's business. Even the operands stay.
int op_setpageparams() { return 0; }

// ->
int op_debug() {
  psdebug();
  return 0;
}

// -> ; tells the embedder that the document has failed, and what $error says of it
int op_signalerror() {
  psc->signal_error = 1;
  const PSObject* const record = ps_dictfind(system_dictionary(), "$error");
  if (!record || record->type != PSTYPE_DICT) return 0;
  const PSObject* const is_new = ps_dictfind(record->dictionary(), "newerror");
  const PSObject* const name = ps_dictfind(record->dictionary(), "errorname");
  const PSObject* const command = ps_dictfind(record->dictionary(), "command");
  if (is_new && psobjeq(*is_new, ps_bool(true)) && name && name->is_text()) {
    record_error(name->text(), command ? *command : ps_null(), psc->handled_note);
  } else if (!psc->error_name[0]) {
    record_error("stop", ps_null(), "");
  }
  return 0;
}

constexpr OperatorEntry kEntries[] = {
    {OP_SAVE, op_save},
    {OP_RESTORE, op_restore},
    {OP_VMSTATUS, op_vmstatus},
    {OP_VMRECLAIM, op_vmreclaim},
    {OP_SETVMTHRESHOLD, op_setvmthreshold},
    {OP_SETGLOBAL, op_setglobal},
    {OP_CURRENTGLOBAL, op_currentglobal},
    {OP_SCHECK, op_scheck},
    {OP_GCHECK, op_scheck},
    {OP_SETOBJECTFORMAT, op_setobjectformat},
    {OP_CURRENTOBJECTFORMAT, op_currentobjectformat},
    {OP_USERTIME, op_usertime},
    {OP_REALTIME, op_realtime},
    {OP_SERIALNUMBER, op_serialnumber},
    {OP_LIMITACCESS, op_limitaccess},
    {OP_ERRORTRAP, op_errortrap},
    {OP_SETIMAGEFILL, op_setimagefill},
    {OP_SETPAGEPARAMS, op_setpageparams},
    {OP_DEBUG, op_debug},
    {OP_SIGNALERROR, op_signalerror},
};

}  // namespace

const OperatorFamily kEnvironmentOperators = kEntries;
