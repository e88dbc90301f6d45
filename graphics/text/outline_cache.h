// Decoded Type 1 glyphs. A page of text uses the same few again and again.
//
// An entry is found by the address of its charstring. But a document can write into that string or a subroutine, and
// `restore` lets the address be used again; so the entry keeps all the bytes it was made from, and counts only while
// the font still has them.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/text/charstring.h"

class OutlineCache {
 public:
  struct Entry {
    IntPoint width;
    IntPath outline;
    int32_t len_iv;
    std::string charstring;
    std::vector<std::pair<int32_t, std::string>> subrs;
  };

  // What a charstring of this font decodes to, or null. It stays valid until the next `remember`.
  const Entry* find(const PSObject& charstring, const FontState& font) const;

  // Keeps the result of a complete decoding, if that can be repeated.
  void remember(const PSObject& charstring, const CharstringState& decoded);

 private:
  std::unordered_map<const void*, Entry> entries_;
  size_t size_ = 0;  // roughly, in bytes
};
