// The runtime lies below the traps, so it turns a want of memory into a result.
#pragma once

#include <cerrno>
#include <exception>

// Answers what `body` answers, or `failure` when the standard library runs out of room inside it. The runtime's
// functions are called from C, so those that use containers run under this.
template <class Result, class Body>
Result memory_guard(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception&) {
    errno = ENOMEM;
    return failure;
  }
}
