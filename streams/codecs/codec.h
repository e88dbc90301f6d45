// What the fax, LZW and JPEG codecs have in common.
//
// A codec knows nothing of streams. An Init function makes one, or answers null; bytes go through it one call at a
// time; an End function finishes the data and frees it. Output leaves through a callback and storage comes from a pair
// of callbacks, so that code outside the filter can use a codec too.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Receives the next byte of output. `caller` is the codec, or the part of it that produced the byte.
using CodecPut = void (*)(int byte, void* arg, void* caller);

// Answers the next byte of input, or -1 at its end.
using CodecGet = int (*)(void* arg, void* caller);

// Answers a block, or null. The block need not be cleared.
using CodecAlloc = void* (*)(size_t size);
using CodecFree = void (*)(void* block);

template <class T>
using CodecArray = std::unique_ptr<T[], CodecFree>;

// The two allocation callbacks of a codec.
struct CodecHeap {
  CodecAlloc alloc;
  CodecFree free;

  // So many zeroed elements, or null.
  template <class T>
  CodecArray<T> array(size_t count) const {
    static_assert(std::is_trivially_destructible_v<T>);
    T* const elements = static_cast<T*>(alloc(count * sizeof(T)));
    if (elements) std::uninitialized_value_construct_n(elements, count);
    return {elements, free};
  }
};

// Frees a codec without finishing its data.
struct CodecDelete {
  CodecFree free = nullptr;

  template <class Codec>
  void operator()(Codec* codec) const {
    codec->~Codec();
    free(codec);
  }
};

template <class Codec>
using OwnedCodec = std::unique_ptr<Codec, CodecDelete>;

// Takes over a codec that remembers its heap.
template <class Codec>
OwnedCodec<Codec> own_codec(Codec* codec) {
  return {codec, CodecDelete{codec ? codec->heap.free : nullptr}};
}

// Makes a codec in the heap, which is its constructor's first argument. Answers null unless the record and everything
// that it allocates are there, as its `complete()` tells.
template <class Codec, class... Arguments>
Codec* new_codec(CodecHeap heap, Arguments&&... arguments) {
  std::unique_ptr<void, CodecFree> block(heap.alloc(sizeof(Codec)), heap.free);
  if (!block) return nullptr;
  OwnedCodec<Codec> codec = own_codec(new (block.get()) Codec(heap, std::forward<Arguments>(arguments)...));
  block.release();
  return codec->complete() ? codec.release() : nullptr;
}
