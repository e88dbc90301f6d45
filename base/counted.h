// Reference-counted objects: streams, paths, colour spaces, polygon sets and the page index.
//
// Each lives in one heap block, an ObjHeader followed by the body, and all are on one list so that shut-down can
// destroy what a document left open. C++ code holds a body through Ref<T>. A PostScript object cannot be trusted to
// count its copies, so it holds an ObjHandle instead, which can be revoked and is never valid again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "runtime/export.h"

struct ObjHeader;

// Releases what the object holds and ends with OBJ_Free. It must not trap.
using ObjDestructor = void (*)(ObjHeader*);

enum class ObjHandle : uint64_t { kNone };

struct alignas(std::max_align_t) ObjHeader {
  uint32_t size;
  int32_t references;
  int32_t level;
  bool purged;  // destroyed by the running purge, which frees the block when it ends
  ObjDestructor destructor;
  ObjHeader* previous;  // older
  ObjHeader* next;      // younger
  ObjHandle handle;
};

constexpr int32_t OBJ_PURGE_ALL = -32768;

// How many OBJ_Init calls wait for their OBJ_End.
VEK_EXPORT int ObjInitCount;

// Open and close a period of use. The outermost OBJ_End destroys every object made since the outermost OBJ_Init.
void OBJ_Init();
void OBJ_End();

// A zero-filled, listed block of `size` bytes, header included, with one reference.
ObjHeader* OBJ_Allocate(size_t size, ObjDestructor destructor);

// Takes the object off the list and frees its block.
void OBJ_Free(ObjHeader* object);

// Takes one more reference.
inline void OBJ_Use(ObjHeader* object) { ++object->references; }

// Releases one reference. Answers 1 when the object is gone.
int OBJ_Delete(ObjHeader* object);

// Sets the level that is stamped on new objects.
VEK_EXPORT void OBJ_SetLevel(int32_t level);

// Destroys every object of at least this level, whatever its count. The youngest goes first, so a filter closes while
// its source is still there.
VEK_EXPORT void OBJ_Purge(int32_t level);

// Whether a purge is what runs the present destructor.
bool OBJ_IsPurging();

// The object's handle, made on first use. The handle owns one reference until it is revoked.
ObjHandle OBJ_Publish(ObjHeader* object);

// The object behind a handle, or null once it is revoked or destroyed. Takes constant time.
ObjHeader* OBJ_Resolve(ObjHandle handle);

// Whether a handle still names an object.
inline bool OBJ_IsValid(ObjHandle handle) { return OBJ_Resolve(handle) != nullptr; }

// Makes the handle invalid and releases its reference. Does nothing for an invalid one.
void OBJ_Revoke(ObjHandle handle);

inline ObjHeader* header_of(const void* body) { return static_cast<ObjHeader*>(const_cast<void*>(body)) - 1; }

template <class T>
T* body_of(ObjHeader* object) {
  return object ? static_cast<T*>(static_cast<void*>(object + 1)) : nullptr;
}

// One reference to the body of a counted object, or none. T may be incomplete; where it is a base class, it must be
// the first one.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const Ref& other) : body_(other.body_) {
    if (body_) OBJ_Use(header_of(body_));
  }
  Ref(Ref&& other) noexcept : body_(other.release()) {}
  template <class Derived>
  Ref(Ref<Derived> other) : body_(other.release()) {}
  ~Ref() {
    if (body_) OBJ_Delete(header_of(body_));
  }
  Ref& operator=(Ref other) noexcept {
    std::swap(body_, other.body_);
    return *this;
  }

  // Takes over a reference that the caller has.
  static Ref adopt(T* body) {
    Ref ref;
    ref.body_ = body;
    return ref;
  }

  // Takes a reference of its own.
  static Ref share(T* body) {
    if (body) OBJ_Use(header_of(body));
    return adopt(body);
  }

  // Hands the reference to the caller.
  T* release() { return std::exchange(body_, nullptr); }

  T* get() const { return body_; }
  T* operator->() const { return body_; }
  T& operator*() const { return *body_; }
  explicit operator bool() const { return body_ != nullptr; }
  bool operator==(const Ref&) const = default;

  // Whether somebody else holds the object too.
  bool is_shared() const { return header_of(body_)->references > 1; }

 private:
  T* body_ = nullptr;
};

// Makes a counted object whose body is a T.
template <class T, class... Arguments>
Ref<T> OBJ_New(ObjDestructor destructor, Arguments&&... arguments) {
  ObjHeader* object = OBJ_Allocate(sizeof(ObjHeader) + sizeof(T), destructor);
  try {
    return Ref<T>::adopt(new (object + 1) T(std::forward<Arguments>(arguments)...));
  } catch (...) {
    OBJ_Free(object);
    throw;
  }
}

// All that the destructor of an OBJ_New object has to do.
template <class T>
void OBJ_Destroy(ObjHeader* object) {
  body_of<T>(object)->~T();
  OBJ_Free(object);
}
