// Talking to the host through its status callback: progress, and with it cancellation; messages, questions, errors.
#pragma once

#include <vek/setup.h>

#include "runtime/export.h"

// Asks the question that confirms a wish to cancel, and answers what the callback answers.
int confirm_cancelling(StatusCallback callback, void* data, int first, int second);

// Calls the callback, if there is one, and answers what it answers. A wish to cancel is confirmed by a question. The
// devices ask on every call, so this, call_host and esc_chk are inline.
inline int CallGetSet_Status(StatusCallback callback, void* data, int kind, int code, int first, int second,
                             int severity, intptr_t* arguments) {
  if (!callback) return 0;
  const int answer = callback(data, kind, code, first, second, severity, arguments);
  if (!answer || kind != VEK_STATUS_PROGRESS) return answer;
  return confirm_cancelling(callback, data, first, second);
}

// The same through the setup's status, if it has one.
inline int call_host(const SetupBlock& setup, int kind, int code, int first, int second, int severity,
                     intptr_t* arguments) {
  const HostStatus* status = setup.status;
  return status ? CallGetSet_Status(status->callback, status->data, kind, code, first, second, severity, arguments) : 0;
}

// Tells the host that the writer is about to be opened.
void announce_opening(const SetupBlock& setup);

// Reports the progress. Answers VEK_ERROR_CANCELLED when the host wants to stop, else 0.
inline int esc_chk(SetupBlock& setup) {
  if (!call_host(setup, VEK_STATUS_PROGRESS, 0, setup.progress, 0, 0, nullptr)) return 0;
  setup.error = 0;
  return VEK_ERROR_CANCELLED;
}

// Sends a code with its severity. Answers VEK_ERROR_CANCELLED when the host's answer is not 0, else 0.
int err_hand(const SetupBlock& setup, int code, int kind, intptr_t arguments[VEK_STATUS_ARGUMENTS]);

// The filter's error report. With VEK_ERROR_BAD_INPUT the texts are a PostScript error name, what caused it and a note
// for the user.
int ulogen_error(const SetupBlock& setup, int code, const char* first = nullptr, const char* second = nullptr,
                 const char* third = nullptr);

// Send a message and ask a question. Each takes two further arguments, pointer-wide words such as texts or null, which
// go to the host as the first two of its words; the others are zero.
VEK_EXPORT void message(SetupBlock* setup, int code, ...);
VEK_EXPORT int ask_yesno(SetupBlock* setup, int code, ...);

// Stores the setup's error word.
VEK_EXPORT void set_err(SetupBlock* setup, int code);
