/*
 * Loads the writer library and drives it through its table of slots. The order is OpenTOBZ,
 * OpenDevice, then BeginPic, BeginPicBody and EndPic for a picture, and at the end CloseDevice and
 * CloseTOBZ. The writer keeps an error until it is cleared, so most steps ask for it afterwards,
 * turn it into a host code and report it. Functions that take a setup reach the writer through
 * setup.writer, which must be set by then.
 */
#include "filter/writer_library.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "filter/host_messages.h"
#include "runtime/library.h"
#include "runtime/text.h"
#include "streams/current_import.h"

TobzHandle* G_Dvid = nullptr;

namespace {

constexpr char kWriterLibrary[] = "kzunx2.flt";

// TOBZ_ERROR_READ has a host code of its own when it comes from this slot.
constexpr int kSlotOfFontListError = 269;
// The slots that errors of cgiOpen and cgiCloseFinal count as coming from.
constexpr int kSlotOfOpening = 0;
constexpr int kSlotOfClosing = 2;

bool find_beside_filter(std::span<char> path) {
  const std::string_view filter = import_szDLLName;
  // Without a slash rfind answers npos, and adding 1 gives 0, which means no folder. For
  // "/usr/lib/a.flt" it is 9.
  const size_t folder_length = filter.rfind('/') + 1;
  // The filter's whole path is copied and its file name then written over. Either step fails when
  // the result does not fit.
  return folder_length > 0 && store_whole(path, filter) && store_whole(path.subspan(folder_length), kWriterLibrary) &&
         access(path.data(), F_OK) == 0;
}

// The search list includes the working directory, where anybody may have left a library; so it comes second.
UnxSharedLib* load_writer() {
  char path[VEK_PATH_SIZE];
  if (!find_beside_filter(path)) {
    // Starts again from the bare name, as the attempt above may have left its own text in the
    // path.
    store_cut(path, kWriterLibrary);
    if (!FindFilter(path, sizeof path)) {
      std::fprintf(stderr, "error: unable to find filter: %s\n", kWriterLibrary);
      return nullptr;
    }
  }
  return UnxLoadSharedLib(path);
}

int reported(const SetupBlock& setup, int code) {
  if (code) ulogen_error(setup, code);
  return code;
}

// Only looks: the error stays with the writer, and the caller decides whether to clear it.
int pending_code(const SetupBlock& setup) {
  int16_t error[2];
  return cgierror(setup, error);
}

// An error that has been read is taken from the writer, or closing would report it again. So is a harmless one: the
// writer tells only its oldest error, and would hide every later one behind it.
[[gnu::hot]] int taken_code(const SetupBlock& setup) {
  int16_t error[2] = {};
  const int code = cgierror(setup, error);
  // Tests the writer's own number and not the code, since a harmless error has the code 0 and must
  // be cleared too.
  if (error[0]) call_slot<cgiClearError>(setup.writer);
  return code;
}

int report_pending_error(const SetupBlock& setup) { return reported(setup, taken_code(setup)); }

int open_output(const SetupBlock& setup) {
  const int16_t error = call_slot<cgiOpen>(setup.writer, setup.second_name, setup.first_name, 0,
                                           static_cast<uintptr_t>(setup.writer_open_word), setup.status);
  // The opening itself failed, so there is no output to close.
  if (error) return maperror(error, kSlotOfOpening);
  if (const int code = pending_code(setup)) return code;
  call_slot<cgiSlot305>(setup.writer, setup.second_name);
  const int code = pending_code(setup);
  // The code was read before this call, so closing cannot replace the first error.
  if (code) call_slot<cgiCloseFinal>(setup.writer);
  return code;
}

const char* device_name_of(const SetupBlock& setup, const char* name) {
  for (int i = 0; i < setup.font_count; ++i) {
    // Either name of a font will do, in any case, and the first match wins. A name not in the font
    // map goes to the writer unchanged. The answer may point into the setup.
    if (!stricmp(setup.postscript_fonts[i], name) || !stricmp(setup.device_fonts[i], name))
      return setup.device_fonts[i];
  }
  return name;
}

}  // namespace

TobzHandle* OpenTOBZ(UnxSharedLib* library) {
  // Holds just a library loaded here. If a later step fails it is released, while a library from
  // the caller stays the caller's.
  OwnedLibrary loaded(library ? nullptr : load_writer());
  if (!library) library = loaded.get();
  if (!library) return nullptr;

  std::unique_ptr<TobzHandle> writer(new (std::nothrow) TobzHandle{});
  const auto open = find_entry<C_OpenCGIProc>(library, "C_OpenCGI");
  const auto get_table = find_entry<C_GetTOBZAddrProc>(library, "C_GetTOBZAddr");
  // The context is opened only when the memory and both entries are there, so a failure before
  // this needs no closing.
  void* context = writer && open && get_table ? open(0) : nullptr;
  if (!context) return nullptr;

  **static_cast<UnxSharedLib***>(context) = library;
  *writer = {loaded ? loaded.release() : library, context, get_table(context)};
  // From here the handle answers for the library, whoever loaded it, and CloseTOBZ ends both.
  return writer.release();
}

int CloseTOBZ(TobzHandle* writer) {
  const std::unique_ptr<TobzHandle> owned(writer);
  // Must come before unloading, because the slot's code lies in the library.
  const int result = call_slot<cgiTerminate>(writer);
  const auto unload = find_entry<UnLoadTOBZProc>(writer->library, "UnLoadTOBZ");
  // A nonzero answer from UnLoadTOBZ keeps the library loaded. A library without that entry is
  // freed.
  if (!unload || unload(writer->library) == 0) UnxFreeSharedLib(writer->library);
  return result;
}

int OpenDevice(SetupBlock& setup) {
  announce_opening(setup);
  const int code = open_output(setup);
  // open_output leaves a pending error with the writer; uncleared, it would turn up again at the
  // next check.
  if (code) call_slot<cgiClearError>(setup.writer);
  return reported(setup, code);
}

int CloseDevice(SetupBlock& setup) {
  call_slot<cgiClose>(setup.writer);
  const int code = pending_code(setup);
  // A cancellation is not reported to the host, but still returned.
  if (code != VEK_ERROR_CANCELLED) reported(setup, code);
  // Runs whatever cgiClose left behind. Its own error is reported as well and takes precedence in
  // the answer.
  const int final_code = reported(setup, maperror(call_slot<cgiCloseFinal>(setup.writer), kSlotOfClosing));
  return final_code ? final_code : code;
}

int BeginPic(SetupBlock& setup, const char* name) {
  call_slot<cgiBeginPicture>(setup.writer, name);
  return report_pending_error(setup);
}

int BeginPicBody(SetupBlock& setup) {
  call_slot<cgiBeginPictureBody>(setup.writer);
  return report_pending_error(setup);
}

// Answers nothing. An error stays with the writer until the next check, at the latest in
// CloseDevice.
void EndPic(SetupBlock& setup) { call_slot<cgiEndPicture>(setup.writer); }

int SetFontList(SetupBlock& setup, std::span<const char* const> names) {
  return SetFarFontList(setup, names.first(std::min<size_t>(names.size(), VEK_MAX_FONTS)));
}

int SetFarFontList(SetupBlock& setup, std::span<const char* const> names) {
  std::vector<const char*> list;
  for (const char* name : names) list.push_back(device_name_of(setup, name));
  // No names means the device fonts of the whole font map.
  if (names.empty()) list.assign(setup.device_fonts, setup.device_fonts + setup.font_count);
  // An empty list is not sent. The pending error is looked for either way.
  if (SetDeviceFontList() == 0 && !list.empty()) {
    call_slot<cgiFontList>(setup.writer, static_cast<int16_t>(list.size()), list.data());
  }
  return report_pending_error(setup);
}

int SetDeviceFontList() { return 0; }

void SetViewport(SetupBlock& setup, bool real, const TobzValue edges[4], int16_t mode) {
  // For metric scaling the caller sets the mode itself; the other modes go with a factor of 1.
  if (mode != TOBZ_SCALING_METRIC) call_slot<cgiScalingMode>(setup.writer, mode, by_address(1.0));
  const auto value = [&](int i) {
    return real ? TobzValue{.real = edges[i].real} : TobzValue{.integer = edges[i].integer};
  };
  // Edges 0 and 1 make the first corner, 2 and 3 the opposite one.
  const TobzPoint rectangle[] = {{value(0), value(1)}, {value(2), value(3)}};
  call_slot<cgiViewport>(setup.writer, rectangle);
}

int maperror(int error, int slot) {
  // The two ranges are tested before the single numbers below.
  if (error >= TOBZ_ERROR_SEQUENCE && error <= TOBZ_ERROR_LAST_SEQUENCE) return VEK_ERROR_WRITER_STATE;
  if (error >= TOBZ_ERROR_VALUE && error <= TOBZ_ERROR_LAST_VALUE) return VEK_ERROR_WRITER_VALUE;
  switch (error) {
    case 0:
    case TOBZ_ERROR_HARMLESS: return VEK_OK;
    case TOBZ_ERROR_UNSUPPORTED: return VEK_ERROR_WRITER_SUPPORT;
    case TOBZ_ERROR_DATA: return VEK_ERROR_WRITER_DATA;
    case TOBZ_ERROR_NO_MEMORY: return VEK_ERROR_NO_RESOURCES;
    case TOBZ_ERROR_LIMIT: return VEK_ERROR_WRITER_LIMIT;
    // From slot 269 this concerns the font list; from slot 0, the opening, it becomes
    // VEK_ERROR_BAD_INPUT.
    case TOBZ_ERROR_READ: return slot == kSlotOfFontListError ? VEK_ERROR_FONT_LIST : VEK_ERROR_BAD_INPUT;
    case TOBZ_ERROR_CREATE: return VEK_ERROR_OUTPUT_OPEN;
    case TOBZ_ERROR_WRITE:
    case TOBZ_ERROR_CLOSE: return VEK_ERROR_OUTPUT_WRITE;
    case TOBZ_ERROR_CANCELLED: return VEK_ERROR_CANCELLED;
    default: return VEK_ERROR_WRITER_OTHER;
  }
}

// A cancellation comes first and leaves the writer's error unread. Otherwise the error is taken
// but not reported, so the caller has to act on the code.
[[gnu::hot]] int chk_esc(SetupBlock& setup) { return esc_chk(setup) ? VEK_ERROR_CANCELLED : taken_code(setup); }
