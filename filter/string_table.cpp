/*
 * Maps numbers to fixed texts by a linear search through a table that ends in a sentinel, whose
 * text doubles as the answer for unknown numbers.
 */
#include "filter/string_table.h"

#include <vek/setup.h>

#include "runtime/text.h"

// Entries may stand in any order, but the last must stay last: the search has no other end.
const StringTableEntry gStringTable[] = {
    {kTextDefaults, "~Defaults"},
    {kTextMode, "~Mode"},
    {kTextHeader, "~Header"},
    {kTextDefaultMode, "~Default Mode"},
    {kTextDriver, "Driver"},
    {kTextColorTableSource, "ColorTableSource"},
    {kTextDefaultFileSpec, "DefaultFileSpec"},
    {kTextFont, "Font"},
    {kTextColor, "Color"},
    {kTextFile, "FILE"},
    {kTextProfile, "PROFILE"},
    {kTextSendPostScript, "SendPostScript"},
    {kTextBoxMode, "BoundingBox"},
    {VEK_BOX_FROM_COMMENT, "Comment"},
    {VEK_BOX_COMPUTE_IF_MISSING, "Auto"},
    {VEK_BOX_COMPUTE_ALWAYS, "Always"},
    {kTextSendPostScriptOn, "Yes"},
    {kTextDeviceFontsOn, "Yes"},
    {kTextDeviceFonts, "DeviceFonts"},
    {kTextNotDefined, "Not Defined"},
};

int LoadString(void* /*module*/, int16_t id, char* buffer, int32_t size) {
  // Without room for even a NUL the buffer is not touched.
  if (size <= 0) return 0;
  const StringTableEntry* entry = gStringTable;
  while (entry->id != id && entry->id != kTextNotDefined) ++entry;
  const size_t length = store_cut({buffer, static_cast<size_t>(size)}, entry->text);
  // The length is that of the text after cutting. Asking for kTextNotDefined itself counts as
  // found, so it answers a length and not 0.
  return entry->id == id ? static_cast<int>(length) : 0;
}
