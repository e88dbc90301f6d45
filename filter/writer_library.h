// The filter's side of the picture writer (vek/writer.h): loading it, calling its slots, and the few calls after which
// its pending error is asked for. Those answer a host code, which they have reported unless it is 0.
#pragma once

#include <vek/library.h>
#include <vek/setup.h>
#include <vek/writer.h>

#include <span>

#include "runtime/export.h"

struct TobzHandle {
  UnxSharedLib* library;
  void* context;
  const TobzFuncTable* table;
};

// The writer of the current import; null outside an import.
VEK_EXPORT TobzHandle* G_Dvid;

template <int kSlot, class... Arguments>
auto call_slot(const TobzHandle* writer, Arguments... arguments) {
  return tobz_slot<kSlot>(writer->table)(writer->context, arguments...);
}

// Calls a slot of the current import's writer.
template <int kSlot, class... Arguments>
auto to_writer(Arguments... arguments) {
  return call_slot<kSlot>(G_Dvid, arguments...);
}

// Slots take many numbers by address. The address is good until the end of the statement.
template <class T>
const T* by_address(const T& value) {
  return &value;
}

constexpr TobzPoint integer_point(int16_t x, int16_t y) { return {{.integer = x}, {.integer = y}}; }

// Starts the writer in this library or, without one, in the library that it loads: the one beside the filter's own
// file, else the first along the search list. Answers null on failure.
TobzHandle* OpenTOBZ(UnxSharedLib* library);

// Ends the writer, frees the handle, and unloads the library unless that asks to stay. Answers the writer's result.
int CloseTOBZ(TobzHandle* writer);

// Open and close the writer's output. A cancellation found on closing is answered but not reported.
int OpenDevice(SetupBlock& setup);
int CloseDevice(SetupBlock& setup);

// Begin a picture and its body.
int BeginPic(SetupBlock& setup, const char* name);
int BeginPicBody(SetupBlock& setup);

// Ends the picture. A failure stays pending for the next check.
void EndPic(SetupBlock& setup);

// Sends font names, each replaced by its device name where the font map has one. No names stands for all device names
// of the map. SetFontList sends at most VEK_MAX_FONTS.
int SetFontList(SetupBlock& setup, std::span<const char* const> names);
int SetFarFontList(SetupBlock& setup, std::span<const char* const> names);

// Would answer nonzero if the output had a font list of its own in place of the filter's; it never has.
int SetDeviceFontList();

// Sends the viewport, and first any scaling mode other than the metric one. `edges` are left, bottom, right and top.
void SetViewport(SetupBlock& setup, bool real, const TobzValue edges[4], int16_t mode);

// The host code for a writer error that arose in this slot.
int maperror(int error, int slot);

// The host code of the writer's pending error, which stays pending, or 0. Reports nothing. The devices ask on every
// call, so it is inline.
inline int cgierror(const SetupBlock& setup, int16_t error[2]) {
  int32_t found = 0;
  call_slot<cgiInquireError>(setup.writer, by_address<int32_t>(1), &found, error);
  return found ? maperror(error[0], error[1]) : 0;
}

// Asks the host whether to go on and the writer whether it has failed, and takes its error. Reports nothing.
int chk_esc(SetupBlock& setup);
