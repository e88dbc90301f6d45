// The words that a profile is written in, by number.
#pragma once

#include <cstdint>

#include "runtime/export.h"

enum StringId : int16_t {
  kTextDefaults = 0,
  kTextMode = 1,
  kTextHeader = 2,
  kTextDefaultMode = 3,
  kTextDriver = 4,
  kTextColorTableSource = 5,
  kTextDefaultFileSpec = 6,
  kTextFont = 7,
  kTextColor = 8,
  kTextFile = 9,
  kTextProfile = 10,
  kTextSendPostScript = 5016,
  kTextBoxMode = 5065,  // the text of each mode is filed under the mode's own number
  kTextSendPostScriptOn = 5077,
  kTextDeviceFontsOn = 5079,
  kTextDeviceFonts = 5091,
  kTextNotDefined = -1,
};

struct StringTableEntry {
  int16_t id;
  const char* text;
};

// Ends with the entry of kTextNotDefined.
VEK_EXPORT const StringTableEntry gStringTable[];

// Copies a text, cut to fit, and answers its length. An unknown id copies "Not Defined" and answers 0.
int LoadString(void* module, int16_t id, char* buffer, int32_t size);
