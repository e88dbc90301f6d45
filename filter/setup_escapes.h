// The requests by which a host adjusts a setup or asks about an input; vek/filter.h lists them.
#pragma once

#include <vek/setup.h>

// The setup in a handle; null when the handle is null or holds something else.
SetupBlock* lock_own_setup(MemoryHandle handle);

// The entry EscapeSetup. A handle that is not one of this filter's setups is left as it is.
int32_t xEscapeSetup(MemoryHandle handle, int32_t escape, int32_t size, void* data, void* out, void* extra);

// Takes the escapes that xEscapeSetup does not know. This filter has none of its own, so it answers 0.
int32_t EscapeSetup(MemoryHandle handle, int32_t escape, int32_t size, void* data, void* out, void* extra);

// Answers the page count of an input, or -1 when it does not open. `names` gets a title and then the names of at most
// `most` pages, which the caller frees.
int32_t inquireSlideList(int32_t most, const char** names, const char* input, UloIOProc io_proc);

// Replaces the page selection; no pages means all. Without memory it keeps the old one and answers a host code.
int32_t selectSlideList(FilterOptions& options, int32_t count, const uint32_t* pages);

// Frees the selection, so that all pages are drawn.
void forget_page_selection(FilterOptions& options);

// What the host and the writer call a page: "Page 3".
struct PageName {
  explicit PageName(int32_t number);
  char text[sizeof "Page -2147483648"] = "Page ";
};
