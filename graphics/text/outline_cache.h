// Decoded Type 1 glyphs. A page of text uses the same few again and again, mostly at one size and angle.
//
// An entry is found by the address of its charstring. But a document can write into that string or a subroutine, and
// `restore` lets the address be used again; so the entry keeps all the bytes it was made from, and counts only while
// the font still has them.
//
// Beside its outline in character space, an entry keeps the outline placed through the last few glyph matrices: the
// device points relative to the glyph's origin, as psgetchar answers them. Those depend on nothing but the outline and
// the matrix, which has no translation, so the kept one is exactly what placing the outline again would give; where the
// glyph then lands on the page is added afterwards, by the same steps as for a glyph made afresh. A placement is never
// written once it is kept, so a glyph shares it rather than copying it, and keeps it while the cache lets it go.
//
// Nor are an entry's kinds, which every placement shares. So each entry is given a number that no kinds had before,
// and a fill carries it to the device, which may know the kinds again by it.
#pragma once

#include <array>
#include <bit>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/poll.h"
#include "graphics/text/charstring.h"

class OutlineCache {
 public:
  static constexpr size_t kPlacementsPerGlyph = 4;

  struct Placement {
    std::array<uint32_t, 6> matrix;  // the bits of the six numbers, so that only the very same matrix matches
    std::shared_ptr<IntPath> outline;
  };

  // The number and the length of a subroutine that an entry's charstring calls.
  struct Subr {
    int32_t number;
    uint32_t length;
  };

  // What a hit reads comes first, in the order that it reads it, and what it checks lies in one piece, so that a hit
  // touches few cache lines.
  struct Entry {
    int32_t len_iv = 0;
    uint32_t charstring_length = 0;
    uint32_t subr_count = 0;
    bool point_for_point = false;  // what places_point_for_point says of the outline, and so of every placement of it
    uint8_t placement_count = 0;
    uint8_t next_placement = 0;  // the one to replace when all are taken
    IntPoint width = {};
    uint64_t kinds_number = 0;  // for the kinds of the outline and of every placement, as FillPolygon has it
    // A Subr for each subroutine, then the bytes of the charstring, then those of each subroutine in turn.
    std::string bytes = {};
    std::array<Placement, kPlacementsPerGlyph> placements = {};  // the first `placement_count`
    IntPath outline = {};
  };

  // What a charstring of this font decodes to, or null. It stays valid until the next `remember` or `place`.
  Entry* find(const PSObject& charstring, const FontState& font);

  // Keeps the result of a complete decoding, if that can be repeated, and answers its entry or null.
  Entry* remember(const PSObject& charstring, const CharstringState& decoded);

  // The outline of an entry through a glyph matrix: an earlier placement, or one placed now and kept. Each glyph that
  // is shown asks, and nearly always finds one, so that search is inline.
  std::shared_ptr<IntPath> place(Entry& entry, const PSMatrix& matrix) {
    const std::array<uint32_t, 6> key = bits_of(matrix);
    for (const Placement& placement : std::span(entry.placements).first(entry.placement_count)) {
      if (same_bits(placement.matrix, key)) {
        poll_bytes(size_of(*placement.outline));
        return placement.outline;
      }
    }
    return place_anew(entry, matrix, key);
  }

 private:
  static size_t size_of(const IntPath& outline) {
    return outline.points.size() * (sizeof(IntPoint) + sizeof(PathKind));
  }

  static std::array<uint32_t, 6> bits_of(const PSMatrix& m) {
    return {std::bit_cast<uint32_t>(m.a), std::bit_cast<uint32_t>(m.b),  std::bit_cast<uint32_t>(m.c),
            std::bit_cast<uint32_t>(m.d), std::bit_cast<uint32_t>(m.tx), std::bit_cast<uint32_t>(m.ty)};
  }

  // Compared without a call, which a comparison of the arrays would make.
  static bool same_bits(const std::array<uint32_t, 6>& a, const std::array<uint32_t, 6>& b) {
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]) | (a[4] ^ b[4]) | (a[5] ^ b[5])) == 0;
  }

  std::shared_ptr<IntPath> place_anew(Entry& entry, const PSMatrix& matrix, const std::array<uint32_t, 6>& key);

  // Entries by the address of their charstring, in open addressing: a hit reads one slot before its entry.
  struct Slot {
    const void* key = nullptr;
    std::unique_ptr<Entry> entry;
  };

  // The slot that holds a key, or the free one where it would go. There is always a free one.
  Slot& slot_of(const void* key);
  void grow();

  std::vector<Slot> slots_;  // a power of two of them, at most half taken
  int shift_ = 64;           // from a hash to a slot's number
  size_t count_ = 0;
  size_t size_ = 0;  // roughly, in bytes
};

// An outline in whole units of character space through a glyph matrix, each point truncated to the device grid.
void place_outline(const PSMatrix& matrix, const IntPath& outline, IntPath* placed);
