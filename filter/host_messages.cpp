#include "filter/host_messages.h"

#include <algorithm>
#include <cstdarg>

namespace {

// Most of these codes are the host's own, and come only through `message` and `ask_yesno`.
constexpr int kCodesOfSeverityOne[] = {VEK_ERROR_FONT_LIST, 56, 60, 4867};
constexpr int kCodesOfSeverityTwo[] = {57, 59, 527, 775, 784};

int severity_of(int code) {
  if (std::ranges::count(kCodesOfSeverityOne, code)) return 1;
  return std::ranges::count(kCodesOfSeverityTwo, code) ? 2 : 0;
}

// What a message or a question carries, as an error report does: the host reads no more than two words for any code.
// The function cannot tell how many its caller passed, so it takes exactly these and sends zeros for the rest.
constexpr int kWordsOfAMessage = 2;

int send_words(const SetupBlock& setup, int code, int kind, va_list words) {
  intptr_t arguments[VEK_STATUS_ARGUMENTS] = {};
  for (int i = 0; i < kWordsOfAMessage; ++i) arguments[i] = va_arg(words, intptr_t);
  return err_hand(setup, code, kind, arguments);
}

}  // namespace

int confirm_cancelling(StatusCallback callback, void* data, int first, int second) {
  intptr_t zeros[VEK_STATUS_ARGUMENTS] = {};
  return callback(data, VEK_STATUS_QUESTION, VEK_ERROR_CANCELLED, first, second, 0, zeros);
}

void announce_opening(const SetupBlock& setup) {
  call_host(setup, VEK_STATUS_PROGRESS, VEK_PROGRESS_OPENING, setup.open_status[0], setup.open_status[1], 0, nullptr);
}

int err_hand(const SetupBlock& setup, int code, int kind, intptr_t arguments[VEK_STATUS_ARGUMENTS]) {
  return call_host(setup, kind, code, 0, 0, severity_of(code), arguments) ? VEK_ERROR_CANCELLED : 0;
}

int ulogen_error(const SetupBlock& setup, int code, const char* first, const char* second, const char* third) {
  intptr_t arguments[VEK_STATUS_ARGUMENTS] = {reinterpret_cast<intptr_t>(first), reinterpret_cast<intptr_t>(second),
                                              reinterpret_cast<intptr_t>(third)};
  return err_hand(setup, code, VEK_STATUS_ERROR, arguments);
}

void message(SetupBlock* setup, int code, ...) {
  va_list words;
  va_start(words, code);
  send_words(*setup, code, VEK_STATUS_MESSAGE, words);
  va_end(words);
}

int ask_yesno(SetupBlock* setup, int code, ...) {
  va_list words;
  va_start(words, code);
  const int answer = send_words(*setup, code, VEK_STATUS_QUESTION, words);
  va_end(words);
  return answer;
}

void set_err(SetupBlock* setup, int code) { setup->error = code; }
