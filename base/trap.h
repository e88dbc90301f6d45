// Error traps. Code far below the interpreter (allocation, streams, codecs) reports a failure by raising a trap in
// place of returning a code. A trap first tells the innermost handler, then unwinds as a C++ exception to whoever holds
// that handler, so everything in between cleans up through its destructors.
#pragma once

#include <exception>
#include <optional>

#include "runtime/export.h"

enum ErrCode : int {
  ERR_NOMEMORY = 1,
  ERR_BADSIZE = 2,
  ERR_UNSUPPORTED = 3,  // the stream's class lacks the operation
  ERR_BADDATA = 4,      // malformed or truncated encoded input
  ERR_CANCELLED = 5,    // see base/poll.h
};

constexpr int ERR_MAXHANDLERS = 16;
constexpr int ERR_MAXTRACE = 128;

// The calls that a client has announced with ERR_TraceIn.
struct ErrTrace {
  int depth;
  const char* modules[ERR_MAXTRACE];
  const char* functions[ERR_MAXTRACE];
};

struct ErrInfo {
  const char* module;
  int code;
  const ErrTrace* trace;
};

using ErrHandler = int (*)(ErrInfo*);

struct ErrHandlerStack {
  int count;
  ErrHandler handlers[ERR_MAXHANDLERS];
};
VEK_EXPORT ErrHandlerStack ERR_HStack;

// What ERR_Trap throws.
struct Trap {
  ErrInfo info;
  int handler_result;
};

// Calls the innermost handler and unwinds to its holder.
[[noreturn]] void ERR_Trap(const char* module, int code);

// The handler for holders that need only know that a trap happened.
int ERR_StandardHandler(ErrInfo* info);

// Removes the topmost entry of this handler and every entry above it.
void ERR_HandlerRelease(ErrHandler handler);

// Empties the handler stack and the trace.
VEK_EXPORT void ERR_Initialize();

// Record in the trace that a function was entered, and that it was left with everything it called.
VEK_EXPORT void ERR_TraceIn(const char* module, const char* function);
VEK_EXPORT void ERR_TraceOut(const char* function);

// Keeps a handler innermost while it lives. On a full stack it holds nothing.
class HeldHandler {
 public:
  explicit HeldHandler(ErrHandler handler);
  ~HeldHandler();
  HeldHandler(const HeldHandler&) = delete;
  HeldHandler& operator=(const HeldHandler&) = delete;

  bool held() const { return held_; }

  // Runs `body` and answers the trap that ended it, if one did. The standard library throws only for want of room, so
  // its exceptions count as ERR_NOMEMORY.
  template <class Body>
  std::optional<Trap> run(Body&& body) const noexcept {
    try {
      body();
      return std::nullopt;
    } catch (const Trap& trap) {
      return trap;
    } catch (const std::exception&) {
      return out_of_memory();
    }
  }

 private:
  Trap out_of_memory() const;

  ErrHandler handler_;
  bool held_;
};

// Answers what `body` answers, or `failure` when it traps. Exported functions and destructors run under this.
template <class Result, class Body>
Result trap_guard(Result failure, Body&& body) noexcept {
  Result result = failure;
  HeldHandler(ERR_StandardHandler).run([&] { result = body(); });
  return result;
}
