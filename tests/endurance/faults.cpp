// Compiled without sanitizers, since the allocator is called before they have started.
#include "tests/endurance/faults.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <set>

// The allocator behind ours: the address sanitizer's where there is one, else the C library's.
extern "C" {
// A weak symbol that nothing defines has a null address, which is how the wrappers below tell
// whether the sanitizer is there.
[[gnu::weak]] void* __interceptor_malloc(size_t);
[[gnu::weak]] void* __interceptor_calloc(size_t, size_t);
[[gnu::weak]] void* __interceptor_realloc(void*, size_t);
[[gnu::weak]] void* __interceptor_memalign(size_t, size_t);
[[gnu::weak]] void __interceptor_free(void*);
[[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// A caller that repeats short writes turns 200 bytes into calls of 64, 64, 64 and 8, which gives
// four places to fail instead of one.
constexpr size_t kShortWrite = 64;
// Chains that differ only beyond this depth count as the same one.
constexpr int kDeepestChain = 64;

// The plan and the counters below matter only while this is set. It is also off while a survey
// records a call.
bool armed;
FaultPlan current_plan;
int64_t failing_number;
int64_t calls_made;
std::function<void()> on_call;

int64_t live_blocks;
int64_t live_bytes;  // the sanitizer keeps its own count

// errno changes only when the call is to fail, so a call that passes reports its own error.
bool fails_with(Call call, int error) {
  if (!must_fail(call)) return false;
  errno = error;
  return true;
}

bool allocation_fails() { return fails_with(Call::kAllocate, ENOMEM); }

// Null counts for nothing, which covers both a failed allocation and free(nullptr). The block must
// still be live, because its size is read from the allocator.
void* tally(void* block, int sign) {
  if (!block) return nullptr;
  live_blocks += sign;
  if (!__sanitizer_get_current_allocated_bytes) live_bytes += sign * static_cast<int64_t>(malloc_usable_size(block));
  return block;
}

std::vector<void*> chain_of_callers() {
  void* callers[kDeepestChain];
  return {callers, callers + backtrace(callers, kDeepestChain)};
}

// The dynamic loader keeps its last complaint until it is asked, and the thread-local data of an unloaded library until
// some other library looks up its own.
void settle_loader() {
  while (dlerror()) continue;
  // The call reads the C++ runtime's own thread-local data, and volatile keeps the unused result
  // from being optimized away.
  [[maybe_unused]] const volatile int thread_local_count = std::uncaught_exceptions();
}

// The function that ours of this name hides.
template <auto& kOurs>
auto hidden(const char* name) {
  // Each function given as kOurs has its own instantiation and so its own static, which means one
  // lookup per function. RTLD_NEXT skips this program, or the lookup would find our version again.
  static const auto function = reinterpret_cast<decltype(&kOurs)>(dlsym(RTLD_NEXT, name));
  return function;
}

}  // namespace

Fault::Fault(FaultPlan plan, int64_t number) {
  current_plan = plan;
  failing_number = number;
  calls_made = 0;
  armed = true;
}

// Faults do not nest, since the end of an inner one would disarm the outer one too.
Fault::~Fault() { armed = false; }

std::vector<int64_t> survey(Call call, bool distinct, const std::function<void()>& work) {
  std::vector<int64_t> numbers;
  std::set<std::vector<void*>> chains;
  // Set before the Fault below arms the count, so that memory taken for the function object itself
  // is not counted.
  on_call = [&] {
    // Recording allocates through our malloc. Were the count still armed in a survey of
    // allocations, that would call on_call again without end.
    armed = false;  // our own calls do not count
    // must_fail has already counted the current call, so the number can serve as a failing_number
    // unchanged.
    if (!distinct || chains.insert(chain_of_callers()).second) numbers.push_back(calls_made);
    armed = true;
  };
  // Calls are numbered from 1, so 0 never matches and the work runs undisturbed. With a lasting
  // plan, 0 would fail every call.
  const Fault never({call, false}, 0);
  work();
  // The function refers to locals of this survey and must not outlive them.
  on_call = nullptr;
  return numbers;
}

bool must_fail(Call call) {
  if (!armed || call != current_plan.call) return false;
  ++calls_made;
  if (on_call) on_call();
  // With failing_number 3, calls 1 and 2 pass and call 3 fails. Call 4 passes again, unless the
  // plan is lasting.
  return current_plan.lasting ? calls_made >= failing_number : calls_made == failing_number;
}

Holdings Holdings::now() {
  settle_loader();
  using Listing = std::filesystem::directory_iterator;
  // The listing's own descriptor is counted too, but it is there in every reading and cancels out
  // when two are compared. The listing is closed again before the memory is read.
  const auto descriptors = static_cast<int>(std::distance(Listing("/proc/self/fd"), Listing()));
  if (__sanitizer_get_current_allocated_bytes) live_bytes = __sanitizer_get_current_allocated_bytes();
  return {live_blocks, live_bytes, descriptors};
}

#pragma GCC visibility push(default)

extern "C" {

// The leak checker excuses the loader's own blocks by their immediate caller, which is now our malloc.
const char* __lsan_default_suppressions() { return "leak:ld-linux"; }

void* malloc(size_t size) noexcept {
  // The failure is decided before anything is allocated, so a failing call leaves neither a block
  // nor a count behind.
  if (allocation_fails()) return nullptr;
  return tally(__interceptor_malloc ? __interceptor_malloc(size) : __libc_malloc(size), +1);
}

void* calloc(size_t count, size_t size) noexcept {
  if (allocation_fails()) return nullptr;
  return tally(__interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size), +1);
}

void* realloc(void* block, size_t size) noexcept {
  // A failure here leaves the old block valid and counted, as callers of realloc expect.
  if (allocation_fails()) return nullptr;
  // The old size cannot be read once the block has moved, so it is taken off first. Growing a
  // block leaves live_blocks level, and a null block simply counts as a new one.
  tally(block, -1);
  return tally(__interceptor_realloc ? __interceptor_realloc(block, size) : __libc_realloc(block, size), +1);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  if (allocation_fails()) return nullptr;
  return tally(__interceptor_memalign ? __interceptor_memalign(alignment, size) : __libc_memalign(alignment, size), +1);
}

void free(void* block) noexcept {
  tally(block, -1);
  __interceptor_free ? __interceptor_free(block) : __libc_free(block);
}

// The sanitizer's strdup, like its operator new, would go past malloc.
char* strdup(const char* text) noexcept {
  auto* const copy = static_cast<char*>(malloc(std::strlen(text) + 1));
  return copy ? std::strcpy(copy, text) : nullptr;
}

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  // The mode is fetched only when O_CREAT promises it, since reading an argument that was not
  // passed is undefined.
  const mode_t mode = flags & O_CREAT ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  return fails_with(Call::kOpen, EMFILE) ? -1 : hidden<open>("open")(path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
  return fails_with(Call::kOpen, EMFILE) ? nullptr : hidden<fopen>("fopen")(path, mode);
}

size_t fread(void* bytes, size_t size, size_t count, FILE* file) {
  if (!fails_with(Call::kRead, EIO)) return hidden<fread>("fread")(bytes, size, count, file);
  // A return of 0 could also mean the end of the file. Setting the C library's own error flag
  // makes ferror report the failure.
  file->_flags |= _IO_ERR_SEEN;
  return 0;
}

ssize_t pread(int descriptor, void* bytes, size_t count, off_t offset) {
  return fails_with(Call::kRead, EIO) ? -1 : hidden<pread>("pread")(descriptor, bytes, count, offset);
}

int fseeko(FILE* file, off_t offset, int whence) {
  return fails_with(Call::kSeek, EIO) ? -1 : hidden<fseeko>("fseeko")(file, offset, whence);
}

off_t lseek(int descriptor, off_t offset, int whence) noexcept {
  return fails_with(Call::kSeek, EIO) ? -1 : hidden<lseek>("lseek")(descriptor, offset, whence);
}

ssize_t write(int descriptor, const void* bytes, size_t count) {
  // A survey of writes is armed with the same kind of call, so it sees the same short writes and
  // its numbers fit the later runs.
  if (armed && current_plan.call == Call::kWrite) count = std::min(count, kShortWrite);
  return fails_with(Call::kWrite, ENOSPC) ? -1 : hidden<write>("write")(descriptor, bytes, count);
}

// A close that fails has let go of the descriptor all the same.
int close(int descriptor) {
  // The access mode has to be asked for while the descriptor is still open. Closing a file that
  // was only read never counts as a write.
  const bool written = (fcntl(descriptor, F_GETFL) & O_ACCMODE) != O_RDONLY;
  const int result = hidden<close>("close")(descriptor);
  return written && fails_with(Call::kWrite, ENOSPC) ? -1 : result;
}

int rename(const char* from, const char* to) noexcept {
  return fails_with(Call::kWrite, ENOSPC) ? -1 : hidden<rename>("rename")(from, to);
}

}  // extern "C"

void* operator new(size_t size) {
  void* const block = malloc(size);
  // Going through our malloc lets one planned failure reach C and C++ callers alike, here as an
  // exception.
  return block ? block : throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }

#pragma GCC visibility pop
