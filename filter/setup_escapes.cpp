/*
 * Carries out a host's requests on the options of a setup that lives in a memory handle.
 * xEscapeSetup finds the options, either inside the setup or in a scratch copy, and apply_escape
 * picks the action, handing unknown requests to EscapeSetup. The page functions list an input's
 * pages or replace the selection. The selection is a heap array that the options own, so it is
 * replaced and freed through the functions here.
 */
#include "filter/setup_escapes.h"

#include <vek/filter.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "runtime/memory.h"
#include "runtime/numeric.h"
#include "runtime/text.h"
#include "streams/header_probe.h"

namespace {

// Makes all the names or none.
bool name_pages(const char** names, int32_t count) {
  for (int32_t made = 0; made < count; ++made) {
    // The name is copied because the PageName is gone at the end of this statement.
    names[made] = strdup(PageName(made + 1).text);
    // Names already made are freed from the last back to the first and their slots set to null, so
    // the caller has none to free.
    if (names[made]) continue;
    while (made > 0) std::free(const_cast<char*>(std::exchange(names[--made], nullptr)));
    return false;
  }
  return true;
}

int32_t apply_escape(FilterOptions& options, MemoryHandle handle, int32_t escape, int32_t size, void* data, void* out,
                     void* extra) {
  switch (escape) {
    case VEK_ESCAPE_LIST_PAGES:
      // For this request size is the most names wanted, data the input's name and out the array to
      // fill.
      return inquireSlideList(size, static_cast<const char**>(out), static_cast<const char*>(data), options.io_proc);
    case VEK_ESCAPE_SELECT_PAGES: return selectSlideList(options, size, static_cast<const uint32_t*>(data));
    case VEK_ESCAPE_OPTION_FLAG: options.option_flag = 1; return 0;
    case VEK_ESCAPE_IO_PROC:
      // The pointer is itself the procedure here, whereas VEK_ESCAPE_OPTION_BYTE below reads
      // through it.
      if (size == VEK_ESCAPE_WORD_SIZE) options.io_proc = reinterpret_cast<UloIOProc>(data);
      return 0;
    case VEK_ESCAPE_OPTION_BYTE:
      if (size == VEK_ESCAPE_WORD_SIZE && data) options.option_byte = *static_cast<const uint8_t*>(data);
      return 0;
    case VEK_ESCAPE_DEVICE_FONTS: options.device_fonts = 1; return 0;
    default: return EscapeSetup(handle, escape, size, data, out, extra);
  }
}

}  // namespace

// to_chars writes no NUL; the zeros that fill the array behind "Page " end the text. The longest
// number has 11 characters, which with 5 before and the NUL makes 17.
PageName::PageName(int32_t number) { std::to_chars(text + std::strlen(text), text + sizeof text - 1, number); }

SetupBlock* lock_own_setup(MemoryHandle handle) {
  // The size is checked first, so that the magic is read from a block large enough to hold a
  // setup.
  if (!handle || GlobalSize(handle) < sizeof(SetupBlock)) return nullptr;
  SetupBlock* setup = lock_as<SetupBlock>(handle);
  return setup && setup->magic == VEK_SETUP_MAGIC ? setup : nullptr;
}

int32_t xEscapeSetup(MemoryHandle handle, int32_t escape, int32_t size, void* data, void* out, void* extra) {
  if (!handle) return 0;
  SetupBlock* setup = lock_own_setup(handle);
  FilterOptions scratch{};
  // For a foreign handle the options are asked for and, after the change, handed back by request.
  // EscapeSetup here ignores both, so the scratch starts zeroed.
  if (!setup) EscapeSetup(handle, VEK_ESCAPE_GET_OPTIONS, sizeof scratch, nullptr, &scratch, nullptr);
  const int32_t result = apply_escape(setup ? setup->options : scratch, handle, escape, size, data, out, extra);
  if (!setup) EscapeSetup(handle, VEK_ESCAPE_PUT_OPTIONS, sizeof scratch, &scratch, nullptr, nullptr);
  // Comes after the options are handed back, as it frees a selection made in the scratch. With an
  // own setup the scratch holds none.
  forget_page_selection(scratch);
  GlobalUnlock(handle);
  return result;
}

int32_t EscapeSetup(MemoryHandle, int32_t, int32_t, void*, void*, void*) { return 0; }

int32_t inquireSlideList(int32_t most, const char** names, const char* input, UloIOProc /*io_proc*/) {
  const int32_t count = count_pages(text_or_empty(input));
  if (!names) return count;
  // The title is a literal, so the strings to free start at names[1], and the array needs room for
  // most + 1 pointers.
  names[0] = "PostScript File";
  // The answer is the full count even when fewer are named: 10 pages with most at 3 give 3 names
  // and 10. A count of -1 makes no names and is passed on.
  return name_pages(names + 1, std::min(count, most)) ? count : -1;
}

int32_t selectSlideList(FilterOptions& options, int32_t count, const uint32_t* pages) {
  // A count beyond 65535 is held at 65535, the most that the field can store.
  const uint16_t kept = pages ? saturate<uint16_t>(count) : 0;
  auto* list = kept ? static_cast<int16_t*>(memalloc(kept * sizeof(int16_t))) : nullptr;
  if (kept && !list) return VEK_ERROR_NO_RESOURCES;
  std::transform(pages, pages + kept, list, [](uint32_t page) { return static_cast<int16_t>(page); });
  // The old list goes only once the new one is complete, which is why a failed allocation can
  // leave the selection intact.
  forget_page_selection(options);
  options.selected_page_count = kept;
  options.selected_pages = list;
  return 0;
}

void forget_page_selection(FilterOptions& options) {
  std::free(options.selected_pages);
  options.selected_pages = nullptr;
  options.selected_page_count = 0;
}
