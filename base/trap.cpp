/*
 * Keeps a stack of handlers and a trace of announced calls, both global. ERR_Trap calls the top
 * handler, or the standard one on an empty stack, while the failing frames still exist, and throws
 * its answer in a Trap.
 */
#include "base/trap.h"

#include <cstdio>
#include <cstring>

ErrHandlerStack ERR_HStack;

namespace {

ErrTrace trace;

Trap announce(ErrHandler handler, const char* module, int code) {
  // The info points at the live trace, not at a snapshot.
  ErrInfo info{module, code, &trace};
  const int result = handler(&info);
  return {info, result};
}

}  // namespace

void ERR_Trap(const char* module, int code) {
  const int count = ERR_HStack.count;
  throw announce(count > 0 ? ERR_HStack.handlers[count - 1] : ERR_StandardHandler, module, code);
}

int ERR_StandardHandler(ErrInfo*) { return 0; }

void ERR_HandlerRelease(ErrHandler handler) {
  for (int i = ERR_HStack.count - 1; i >= 0; --i) {
    if (ERR_HStack.handlers[i] != handler) continue;
    // With handlers A, B, A, C, releasing A cuts the count to 2 and leaves A and B.
    ERR_HStack.count = i;
    return;
  }
}

void ERR_Initialize() {
  trace.depth = 0;
  ERR_HStack.count = 0;
}

void ERR_TraceIn(const char* module, const char* function) {
  if (trace.depth == ERR_MAXTRACE) {
    std::fprintf(stderr, "MAXIMUM TRACE DEPTH EXCEEDED - %d\n", ERR_MAXTRACE);
    return;
  }
  trace.modules[trace.depth] = module;
  trace.functions[trace.depth++] = function;
}

void ERR_TraceOut(const char* function) {
  for (int i = trace.depth - 1; i >= 0; --i) {
    if (std::strcmp(trace.functions[i], function) != 0) continue;
    trace.depth = i;
    return;
  }
}

HeldHandler::HeldHandler(ErrHandler handler) : handler_(handler), held_(ERR_HStack.count < ERR_MAXHANDLERS) {
  if (held_) ERR_HStack.handlers[ERR_HStack.count++] = handler;
}

HeldHandler::~HeldHandler() {
  // Releasing without holding could remove an outer holder's entry for the same handler.
  if (held_) ERR_HandlerRelease(handler_);
}

Trap HeldHandler::out_of_memory() const { return announce(handler_, "Sys", ERR_NOMEMORY); }
