// Writes path elements, and writes a shape that recurs only once. Text set in embedded fonts draws each glyph as a
// path, and a page repeats few glyphs many times. So the second time that a shape is drawn with the same attributes
// (its steps after the first move are the same: the shape may lie elsewhere) it is written with an id, and every
// further time it is placed by a <use> with a translation. A <use> draws a copy of the element as if it stood in the
// <use>'s place, so the copy takes the clip of the place where it is used, not the one where the element stands.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/mixing.h"
#include "writer/path_data.h"

// The hash of the shape memory's keys and of their parts.
struct ShapeHash {
  static constexpr uint64_t kFactor = kMixFactor, kOtherFactor = kOtherMixFactor;

  static uint64_t word_at(const char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }

  // Thirty-two bytes at a time, in four lanes with a multiplication each, then sixteen in two, then the rest; the
  // lanes are mixed at the end. A glyph's steps are many, and this is the only pass over them that a recurring
  // glyph costs but for one comparison.
  static size_t of(std::string_view bytes) {
    uint64_t first = bytes.size() * kFactor, second = kOtherFactor;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    if (bytes.size() >= 32) {
      uint64_t third = first + kOtherFactor, fourth = second + kFactor;
      for (const char* const blocks_end = at + (bytes.size() & ~size_t{31}); at != blocks_end; at += 32) {
        first = (first ^ word_at(at)) * kFactor;
        second = (second ^ word_at(at + 8)) * kOtherFactor;
        third = (third ^ word_at(at + 16)) * kFactor;
        fourth = (fourth ^ word_at(at + 24)) * kOtherFactor;
      }
      first = (first ^ (third >> 29) ^ (fourth << 7)) * kFactor;
      second = (second ^ (fourth >> 31) ^ (third << 11)) * kOtherFactor;
    }
    if (end - at >= 16) {
      first = (first ^ word_at(at)) * kFactor;
      second = (second ^ word_at(at + 8)) * kOtherFactor;
      at += 16;
    }
    uint64_t rest[2] = {};
    if (at != end) std::memcpy(rest, at, static_cast<size_t>(end - at));
    first = (first ^ rest[0] ^ (second >> 31)) * kFactor;
    second = (second ^ rest[1] ^ (first >> 29)) * kOtherFactor;
    const uint64_t value = first ^ second;
    return value ^ (value >> 32);
  }
};

// A text of attributes, each with its leading blank, and its hash, made once for the many elements that share it.
struct Attributes {
  std::string_view text;
  size_t hash = 0;  // that of no text

  static Attributes of(std::string_view text) { return {text, text.empty() ? 0 : ShapeHash::of(text)}; }
};

// A finished path element in the file's terms.
struct PathElement {
  Steps steps;             // of "d": an absolute move to `origin`, then relative steps from `shape_start` on
  size_t shape_start = 0;  // where the shape's own steps begin
  Point origin;
  // Those of its own paint, then those of a stroke that joins a figure. They are the picture's texts of the styles,
  // which stay as they are while the element is written or held.
  Attributes attributes;
  Attributes joined_attributes;

  std::span<const int> shape() const { return steps.view().subspan(shape_start); }
  // Takes the other element's path, and gives it this one's buffer of steps to use again. The attributes stay.
  void take(PathElement& other) {
    steps.swap(other.steps);
    shape_start = other.shape_start;
    origin = other.origin;
  }
};

class ShapeMemory {
 public:
  // What one picture remembers at most, counted in shapes and in the bytes that their keys hold. Shapes beyond it are
  // written in full.
  static constexpr size_t kMostShapes = 4096;
  static constexpr size_t kMostBytes = 1 << 20;

  void write(OutputFile& file, const PathElement& element);

 private:
  // A shape remembered: where its key lies, how it is hashed, and the element that has its id.
  struct Entry {
    uint64_t hash;
    const char* key;      // where its key begins
    uint32_t numbers;     // the count of its steps' letters and numbers
    uint32_t attributes;  // the sizes of its own attributes' text and of those joined to it, which follow its steps
    uint32_t joined_attributes;
    Point origin;  // of the element that has the id
    int id = 0;    // 0 while it has been written once without one
  };
  // A slot of the open-addressed table: the upper half of an entry's hash, to pass most others without reading them,
  // and the entry's index and one, or 0 in a free slot.
  struct Slot {
    uint32_t check;
    uint32_t entry;

    static uint32_t check_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  };
  // The table grows at half full; with kMostShapes entries it has twice as many slots.
  static constexpr size_t kFirstSlots = 64;
  // The places of the shapes last written, found or remembered, by their recent_place().
  static constexpr int kRecentBits = 8;
  // The keys are kept in blocks of this size, or of one key that is larger, which never move.
  static constexpr size_t kBlockBytes = size_t{1} << 16;
  static_assert(std::has_single_bit(kMostShapes) && kMostShapes >= kFirstSlots / 2);

  // The attributes' hashes are made with their texts, once for many elements.
  static uint64_t hash(std::span<const int> shape, const Attributes& attributes, const Attributes& joined) {
    constexpr uint64_t kFactor = ShapeHash::kFactor, kOtherFactor = ShapeHash::kOtherFactor;
    const std::string_view bytes{reinterpret_cast<const char*>(shape.data()), shape.size_bytes()};
    uint64_t value = (ShapeHash::of(bytes) ^ (attributes.hash * kFactor)) * kOtherFactor;
    value = (value ^ (joined.hash * kOtherFactor)) * kFactor;
    return value ^ (value >> 32);
  }
  // The place in recent_ of an element's shape, from its size, the first and last two of its letters and numbers,
  // and its attributes' hashes: a few words that a page's glyphs seldom share, read without a pass over the shape.
  static size_t recent_place(const PathElement& element) {
    const std::span<const int> shape = element.shape();
    uint64_t first = 0, last = 0;
    if (shape.size() >= 2) {
      std::memcpy(&first, shape.data(), sizeof first);
      std::memcpy(&last, shape.data() + shape.size() - 2, sizeof last);
    }
    uint64_t value = (first ^ (shape.size() << 32) ^ element.attributes.hash) * ShapeHash::kFactor;
    value = (value ^ last ^ element.joined_attributes.hash) * ShapeHash::kOtherFactor;
    return static_cast<size_t>(value >> (64 - kRecentBits));
  }
  Entry* find(uint64_t hash, const PathElement& element);
  bool matches(const Entry& entry, const PathElement& element) const;
  void remember(uint64_t hash, const PathElement& element);
  void grow();
  // Puts the entry of this index and one in the first free slot from its hash's own on.
  static void place(std::vector<Slot>& slots, uint64_t hash, uint32_t entry);

  // Room for a key, in the last block or a new one.
  char* room_for(size_t size);

  // The keys one after another: a shape's steps, as bytes, then its attributes and those joined to it. An element is
  // looked up by its three parts, without copying them. The attributes of a fill and of a stroke begin differently, and
  // a stroke joins only a figure, so two elements whose attributes are the same text have them in the same parts.
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* room_ = nullptr;
  size_t room_left_ = 0;
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;  // none until the first shape is remembered; then a power of two
  // Most elements of a page are glyphs that were drawn a little before, so each is first compared with the entry that
  // was last written in its place here, if any, before its key is hashed and looked up. A key is kept in one entry
  // alone, so the entry that it matches there is the one that the table would find. These are its index and one, or 0.
  // A document whose shapes all share a place costs one comparison more for each, no more than it took to draw.
  std::array<uint32_t, size_t{1} << kRecentBits> recent_{};
  size_t bytes_ = 0;  // that the keys hold
  int last_id_ = 0;
};
