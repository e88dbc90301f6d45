// One ceiling for all that a document can pile up outside virtual memory: streams and their codecs, paths, and what
// else a graphics state holds. A count would not do, since real documents leave thousands of small filters open while
// a hostile one needs only a few large ones.
//
// Charging also counts as work for base/poll.h, because fresh memory takes time to fill.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

constexpr size_t kMaxChargedBytes = size_t{256} << 20;

// Books so many bytes; std::bad_alloc when they would pass the ceiling.
void charge(size_t bytes);

// Takes back what was charged.
void refund(size_t bytes) noexcept;

// malloc and free under the ceiling, for C code. They never throw.
void* charged_alloc(size_t size) noexcept;
void charged_free(void* block) noexcept;

// Books the bytes of something that allocates by itself, for as long as it lives and again for each copy.
class Charge {
 public:
  explicit Charge(size_t bytes) : bytes_(bytes) { charge(bytes); }
  Charge(const Charge& other) : Charge(other.bytes_) {}
  Charge& operator=(const Charge&) = delete;
  ~Charge() { refund(bytes_); }

  // Leaves the refund to the caller.
  void release() { bytes_ = 0; }

 private:
  size_t bytes_;
};

template <class T>
struct ChargedAllocator {
  using value_type = T;

  ChargedAllocator() = default;
  template <class Other>
  ChargedAllocator(const ChargedAllocator<Other>&) {}

  T* allocate(size_t count) {
    Charge pending(count * sizeof(T));
    T* const elements = std::allocator<T>().allocate(count);
    pending.release();
    return elements;
  }

  void deallocate(T* elements, size_t count) noexcept {
    std::allocator<T>().deallocate(elements, count);
    refund(count * sizeof(T));
  }

  bool operator==(const ChargedAllocator&) const = default;
};

template <class T>
using ChargedVector = std::vector<T, ChargedAllocator<T>>;

template <class T, class... Arguments>
std::shared_ptr<T> make_charged(Arguments&&... arguments) {
  return std::allocate_shared<T>(ChargedAllocator<T>(), std::forward<Arguments>(arguments)...);
}
