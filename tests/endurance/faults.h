// Failures on demand. This program defines the C library's allocator and file calls itself, so the libraries that it
// loads get these versions, which count what is held and fail when told to. The libraries are the ones that we ship.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#ifdef VEK_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

enum class Call {
  kAllocate,  // malloc and its kin, and operator new
  kOpen,
  kRead,
  kSeek,
  kWrite,  // also closing and renaming what was written
};

struct FaultPlan {
  Call call;
  bool lasting;  // the later calls of the kind fail too
};

// While it lives, the call of the planned kind with this number, counted from 1, fails. Under a plan for writes, each
// takes only a few bytes, so that a small picture can break off in many places.
class Fault {
 public:
  Fault(FaultPlan plan, int64_t number);
  ~Fault();
  Fault(const Fault&) = delete;
  Fault& operator=(const Fault&) = delete;
};

// The numbers of the calls of a kind that `work` makes. With `distinct`, only the first from each chain of callers.
std::vector<int64_t> survey(Call call, bool distinct, const std::function<void()>& work);

// Counts a call, and answers whether it has to fail.
bool must_fail(Call call);

// What the process holds.
struct Holdings {
  int64_t blocks;
  int64_t bytes;
  int descriptors;

  static Holdings now();
};

// A block that was freed and made anew may come out a few bytes larger, depending on where the allocator finds room.
inline bool is_level(const Holdings& now, const Holdings& before) {
  constexpr int64_t kSlackBytes = 128;
  return now.blocks == before.blocks && now.descriptors == before.descriptors &&
         now.bytes <= before.bytes + kSlackBytes;
}

inline std::ostream& operator<<(std::ostream& out, const Holdings& held) {
  return out << held.blocks << " blocks, " << held.bytes << " bytes, " << held.descriptors << " descriptors";
}
