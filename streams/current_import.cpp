/*
 * Keeps the running import's records and answers where its input is: under a file name, or in a
 * host memory handle that stays locked through lpMetafile until unlock_input_memory().
 */
#include "streams/current_import.h"

#include <vek/setup.h>

#include "runtime/memory.h"
#include "runtime/text.h"
#include "streams/file_stream.h"

SetupBlock* G_Interp = nullptr;
FilterOptions* G_Opts = nullptr;
void* lpMetafile = nullptr;
char import_szDLLName[VEK_PATH_SIZE];

namespace {

MemoryHandle input_handle() { return G_Interp && G_Interp->status ? G_Interp->status->input : nullptr; }

// A host that wrote the input as a memory file has left the byte 0xFF behind it, and zeros up to the handle's size.
Bytes without_end_mark(Bytes bytes) {
  // Zeros are dropped only behind a mark: 41 FF 00 00 gives 41, but 41 00 stays whole. Empty or
  // all-zero input gives npos, which fails the size test.
  const size_t last = as_text(bytes).find_last_not_of('\0');
  return last < bytes.size() && bytes[last] == 0xFF ? bytes.first(last) : bytes;
}

}  // namespace

std::string_view import_input_name() { return G_Interp ? G_Interp->input_name : ""; }

std::string openable_input_name(std::string_view name) {
  return std::string(is_builtin_name(name) ? "./" : "") += name;
}

bool is_import_input(std::string_view name) {
  return G_Interp && !is_builtin_name(name) && equal_ignoring_case(name, openable_input_name(import_input_name()));
}

bool is_input_in_memory() { return input_handle() && import_input_name().empty(); }

Bytes lock_input_memory() {
  // Repeated calls lock only once, which the single unlock balances.
  if (!lpMetafile) lpMetafile = GlobalLock(input_handle());
  if (!lpMetafile) return {};
  return without_end_mark({static_cast<const uint8_t*>(lpMetafile), GlobalSize(input_handle())});
}

void unlock_input_memory() {
  // The pointer is cleared first, so a second call does nothing.
  if (std::exchange(lpMetafile, nullptr) && input_handle()) GlobalUnlock(input_handle());
}
