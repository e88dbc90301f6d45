// What the text code remembers for the length of a run. Nothing here is followed into storage that `restore` may have
// freed: the few pointers into virtual memory are used only while the counts of frees and removals say they hold.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <memory>

#include "graphics/device.h"
#include "graphics/text/outline_cache.h"
#include "interp/dictionary.h"
#include "runtime/mixing.h"

// The font that the device was last told to use.
struct DeviceSelection {
  bool accepted = false;
  int32_t font_id = 0;
  PSMatrix matrix;
  std::shared_ptr<const GlyphNames> glyph_names;
  std::shared_ptr<const GlyphWidths> glyph_widths;

  // The device's answers for this font and encoding. They are in character space, so they hold for any matrix.
  std::bitset<kEncodingSize> answered;
  GlyphWidths answers;
};

// Where a name was last found in a dictionary, for the lookups of every string and glyph: the font's encoding and
// charstrings, and a glyph's charstring among them. An entry never moves, and one that has left its dictionary or been
// freed has moved on the counts that `changes` took, so while those stay the value found is where the search would end
// again.
class DictionaryLookups {
 public:
  static constexpr int kSlotBits = 8;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;

  // The value of a name in a dictionary, void placeholders included, or null: as psdsrch answers it.
  const PSObject* find(const PixIndex* dictionary, const PSObject& name) {
    return find(dictionary, name.storage(), [&] { return name; });
  }

  // The same for the name of an interned text, which is measured only for a search.
  const PSObject* find_interned(const PixIndex* dictionary, const char* text) {
    return find(dictionary, text, [=] { return composite_object(PSTYPE_NAME, text, std::strlen(text)); });
  }

 private:
  struct Slot {
    const PixIndex* dictionary = nullptr;
    const void* name = nullptr;  // the interned text
    uint64_t changes = 0;
    const PSObject* value = nullptr;
  };
  std::array<Slot, kSlots> slots_{};

  template <class MakeName>
  const PSObject* find(const PixIndex* dictionary, const void* name, MakeName make_name);
};

template <class MakeName>
inline const PSObject* DictionaryLookups::find(const PixIndex* dictionary, const void* name, MakeName make_name) {
  // Both counts only grow, so their sum stays exactly while each does.
  const uint64_t changes = psc->array_changes + pix_removals();
  // Both addresses are multiplied, so that the names of one dictionary, which lie close together, spread over all
  // slots.
  const uint64_t mixed =
      reinterpret_cast<uintptr_t>(dictionary) * kMixFactor ^ reinterpret_cast<uintptr_t>(name) * kOtherMixFactor;
  Slot& slot = slots_[static_cast<size_t>(mixed >> (64 - kSlotBits))];
  if (slot.dictionary == dictionary && slot.name == name && slot.changes == changes) return slot.value;
  const PSObject* const value = psdsrch(dictionary, make_name());
  if (value) slot = {dictionary, name, changes, value};
  return value;
}

// The glyph names last read from an encoding, for the fonts that a document switches between. They hold while the
// array is where it was, as long, and no array has changed since.
struct ReadEncoding {
  const void* source = nullptr;
  int32_t length = 0;
  uint64_t array_changes = 0;
  std::shared_ptr<const GlyphNames> names;
};

// The charstrings of a font's codes, each as its name was found in CharStrings, so that a glyph shown again is found
// without a search. The entries hold while the counts that `changes` took stay, which keeps them where they are, and
// while the font's CharStrings still holds the dictionary that they were found in, which is looked at on each use. The
// glyph names are kept, so that no other names can come to lie where they lay. A code whose name was not found, and
// the ".notdef" that stands in for it, are searched for each time, as the name may be added.
struct CodeLookups {
  const PixIndex* font = nullptr;
  std::shared_ptr<const GlyphNames> names;
  uint64_t changes = 0;
  const PSObject* charstrings = nullptr;  // the font's value of CharStrings, once a code is found
  const PixIndex* charstrings_dictionary = nullptr;
  std::array<const PSObject*, kEncodingSize> entries{};  // null for a code not yet found

  void forget(uint64_t now) {
    changes = now;
    charstrings = nullptr;
    entries.fill(nullptr);
  }
};

struct TextCache {
  // The names that are needed for every string or glyph.
  PSObject encoding_key = ps_name("Encoding");
  PSObject char_strings_key = ps_name("CharStrings");
  PSObject notdef = ps_name(".notdef");

  DeviceSelection selection;
  // For the encodings of the fonts that a document switches between.
  static constexpr size_t kMostReadEncodings = 8;
  std::array<ReadEncoding, kMostReadEncodings> read_encodings;
  size_t next_read_encoding = 0;  // the one to replace
  OutlineCache outlines;
  DictionaryLookups lookups;
  // For the fonts that a document switches between, made when a glyph is first shown, as most runs show none.
  static constexpr size_t kMostCodeLookups = 8;
  std::unique_ptr<std::array<CodeLookups, kMostCodeLookups>> code_lookups;
  size_t last_code_lookups = 0;  // the one last used
  size_t next_code_lookups = 0;  // the one to replace

  // Those of a font and its glyph names, which forget what no longer holds. A font that has none yet takes the room
  // of the one that was given room longest ago.
  CodeLookups& code_lookups_of(const PixIndex* font, const std::shared_ptr<const GlyphNames>& names);
  // The same when they are not the ones last used.
  CodeLookups& other_code_lookups(const PixIndex* font, const std::shared_ptr<const GlyphNames>& names,
                                  uint64_t changes);

  // Room for the points and the outlines of the glyphs being drawn, and the line of their edges, kept from one string
  // to the next; a string being shown borrows them.
  IntPath glyph_points;
  PolyLine glyph_edge;
  bool glyph_edge_lent = false;
  IntPath glyph_outline;
};

inline CodeLookups& TextCache::code_lookups_of(const PixIndex* font, const std::shared_ptr<const GlyphNames>& names) {
  const uint64_t changes = psc->array_changes + pix_removals();
  CodeLookups* found = code_lookups ? &(*code_lookups)[last_code_lookups] : nullptr;
  if (!found || found->font != font || found->names != names) [[unlikely]]
    found = &other_code_lookups(font, names, changes);
  if (found->changes != changes) found->forget(changes);
  return *found;
}

// The current context's cache. It is a counted object, and so goes with all the others at shut-down.
inline TextCache& text_cache() {
  if (!psc->text_cache) [[unlikely]]
    psc->text_cache = OBJ_New<TextCache>(OBJ_Destroy<TextCache>).release();
  return *psc->text_cache;
}
