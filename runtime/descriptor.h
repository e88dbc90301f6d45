// Owners of file descriptors and C streams, for the few places where a file handle will not do.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>

// Owns a file descriptor; a negative one stands for a file that did not open.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~OwnedDescriptor() {
    if (*this) close(descriptor_);
  }
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor_(other.release()) {}
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
    OwnedDescriptor(std::move(other)).swap(*this);
    return *this;
  }

  explicit operator bool() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }

  // Hands the descriptor on, and owns none.
  int release() { return std::exchange(descriptor_, -1); }
  void swap(OwnedDescriptor& other) noexcept { std::swap(descriptor_, other.descriptor_); }

 private:
  int descriptor_;
};

struct CloseStream {
  void operator()(FILE* stream) const { std::fclose(stream); }
};
using OwnedStream = std::unique_ptr<FILE, CloseStream>;
