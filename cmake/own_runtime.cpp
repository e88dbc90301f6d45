// Part of every binary that carries its own copy of the C++ runtime; see vek_self_contained. It makes that copy fit for
// a library that is loaded and unloaded again and again, perhaps with memory running out.

#include <cxxabi.h>

// The runtime frees the pool that it sets aside for exceptions with this. No header declares it.
namespace __gnu_cxx {
void __freeres();
}

// The record of exceptions in flight, as the C++ ABI lays it out.
struct __cxxabiv1::__cxa_eh_globals {
  void* caught_exceptions;
  unsigned uncaught_exceptions;
  void* propagating_exceptions;  // on ARM only
};

namespace {

abi::__cxa_eh_globals exceptions;

[[gnu::destructor]] void free_exception_pool() { __gnu_cxx::__freeres(); }

}  // namespace

// The runtime's own record is thread-local. In a loaded library that is allocated at the first throw, and the process
// is ended if there is no memory for it. Our libraries serve one thread at a time, so one plain record will do.
abi::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals() noexcept { return &exceptions; }
abi::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals_fast() noexcept { return &exceptions; }
