// Type 1 charstrings: from the encrypted program of a glyph to its width and outline, in whole units of character
// space.
//
// Hints are passed over and flex is always drawn as its two curves. Other OtherSubrs are the font's own PostScript, and
// exchange their numbers through the operand stack. `seac` builds nothing. A broken charstring is `invalidfont`.
#pragma once

#include <array>
#include <vector>

#include "graphics/path/path.h"
#include "graphics/text/font_state.h"
#include "streams/stream.h"

constexpr int kCharstringStackSize = 24;
constexpr int kFlexPointCount = 7;

// The decoder's state for one glyph, which its subroutines share.
struct CharstringState {
  CharstringState(const FontState& font, bool only_width);

  // Copied from the font, since an OtherSubr may set another.
  PSObject dictionary;
  PSObject subrs;
  PSObject other_subrs;
  int32_t len_iv;
  int operand_base;  // the operands up to here are the document's, and out of reach of `pop`
  bool width_only;

  std::array<int32_t, kCharstringStackSize> stack{};
  int depth = 0;
  int call_depth = 0;
  bool finished = false;  // the width was all that was wanted
  IntPoint current{};
  std::array<IntPoint, kFlexPointCount> flex{};
  int flex_count = 0;

  IntPoint width{};
  IntPath outline;
  // With `repeatable`, the result depends on nothing but the charstring and the subroutines of these numbers.
  std::vector<int32_t> called_subrs;
  bool repeatable = true;
};

// Decrypts a charstring and drops its first `len_iv` bytes. Answers 1 when it has fewer.
int pscdecrypt(Bytes cipher, int32_t len_iv, std::vector<uint8_t>* plain);

// Interprets a decrypted charstring.
int pscdecode(Bytes charstring, CharstringState& state);

// Both steps, for an entry of CharStrings. Whatever OtherSubrs leave on the operand stack is removed.
int run_charstring(const PSObject& charstring, CharstringState& state);
