// Making a font dictionary the current font, and finding fonts that the document does not bring along.
//
// A font dictionary is the document's, and `setfont` takes one that never saw `definefont`. So each entry is checked
// where it is read, and one that is missing or of the wrong type is `invalidfont`.
#pragma once

#include <string>
#include <string_view>

#include "graphics/text/font_state.h"
#include "interp/stacks.h"

// A font's entry if it is there and of one of these types, or null.
const PSObject* font_entry(const PSObject& font, std::string_view key, PSTypeMask types);

// `setfont`. After a failure the current font is the one from before.
int psftset(const PSObject& font);

// The same for a descendant of a composite font, whose matrix then applies to it too.
int set_descendant_font(const PSObject& font, const FontState& parent);

// Reads a font's Encoding, as it is now, into its table of glyph names.
int psftenc(FontState& font);

// Measures all 256 codes of the current font. A glyph that fails has no width, and leaves no error.
int psftwidths();

// Validates the current font, which needs nothing beyond the checks of psftset.
inline int psftval() { return 0; }

// The glyph matrix, which maps character space to distances on the device.
PSMatrix psfontmtx();

// Makes sure that the device has the current font selected, which is one that it knows.
int keep_device_font_selected();

// Looks a font's name up in the font map "fonts.dat". Answers 0 with the name of the font's file, or 1.
int psftmap(std::string_view font_name, std::string* file_name);

// The same, but the file must open too.
int psftchk(std::string_view font_name, std::string* file_name);

// Has the prolog define a dictionary for a font that the device has loaded. Its name is the top operand.
int psfakefont(const FontRequest& loaded);

// Marks a font of the document's as one for which the device has loaded a font of its own.
int mark_as_embedded(const PSObject& font, const FontRequest& loaded);
