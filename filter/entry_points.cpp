/*
 * Gives a host its way into the filter: fltLoadPointers hands out a static table, and through it
 * the host makes a setup, imports with it and frees it. xCreateSetup fills the setup from a
 * profile or with defaults and passes its memory handle to the host, which gives it back to
 * ImportFile and finally to xDestroySetup. ImportFile enters the names and records of one call,
 * lets ul_vek do the work, and then takes the host's pointers out again.
 */
#include "filter/entry_points.h"

#include <iterator>

#include "base/find_or_trap.h"
#include "base/trap.h"
#include "filter/file_information.h"
#include "filter/host_messages.h"
#include "filter/import_driver.h"
#include "filter/module_data.h"
#include "filter/profile_options.h"
#include "filter/setup_escapes.h"
#include "runtime/memory.h"
#include "runtime/profile.h"
#include "runtime/text.h"
#include "streams/current_import.h"

namespace {

constexpr uint32_t kSupportedMajorVersion = 0x0700;
// The two numbers that announce_opening sends along with VEK_PROGRESS_OPENING.
constexpr int32_t kOpenStatus[] = {40, 60};

// Naming the type makes the compiler check each function against what hosts call it as.
template <class Proc>
void* address_as(Proc function) {
  return reinterpret_cast<void*>(function);
}

// Hosts are told of nine slots, of which the last is empty.
const UnxProcEntry kEntries[] = {
    {VEK_ENTRY_IMPORT_FILE, VEK_ORDINAL_IMPORT_FILE, 0, address_as<ImportFileProc>(ImportFile)},
    {VEK_ENTRY_CREATE_SETUP, VEK_ORDINAL_CREATE_SETUP, 0, address_as<CreateSetupProc>(xCreateSetup)},
    {VEK_ENTRY_DESTROY_SETUP, VEK_ORDINAL_DESTROY_SETUP, 0, address_as<DestroySetupProc>(xDestroySetup)},
    {VEK_ENTRY_EDIT_SETUP, VEK_ORDINAL_EDIT_SETUP, 0, address_as<EditSetupProc>(xEditSetup)},
    {VEK_ENTRY_ESCAPE_SETUP, VEK_ORDINAL_ESCAPE_SETUP, 0, address_as<EscapeSetupProc>(xEscapeSetup)},
    {VEK_ENTRY_GET_VERSION, VEK_ORDINAL_GET_VERSION, 0, address_as<GetFilterVersionProc>(xULOGetFilterVersion)},
    {VEK_ENTRY_GET_FILE_INFO, VEK_ORDINAL_GET_FILE_INFO, 0, address_as<GetFileInfoProc>(GetFileInfo)},
    {VEK_ENTRY_LIBRARY_PATH, VEK_ORDINAL_LIBRARY_PATH, 0, import_szDLLName},
    {},
};

// Without a profile the defaults are used and the mode asked for is ignored. False means that a
// text did not fit or that xLoadProfile failed.
bool load_settings(SetupBlock& setup, std::string_view profile, std::string_view mode) {
  char path[VEK_PATH_SIZE];
  if (!store_whole(path, profile)) return false;
  if (!find_or_trap([&] { return GetProfileDirectory(path, import_szDLLName) == 0; })) {
    xUseDefaultSettings(setup);
    return true;
  }
  // The order matters: the path and the mode name are in the setup before xLoadProfile runs, and a
  // text that does not fit stops the chain before it.
  return store_whole(setup.profile_path, path) &&
         store_whole(setup.mode_name, mode.empty() ? current_mode_name(setup) : mode) &&
         xLoadProfile(setup, true, true);
}

// A name that was cut to fit would be that of another file.
bool store_file_name(SetupBlock& setup, std::span<char> field, const char* name) {
  if (store_whole(field, text_or_empty(name))) return true;
  ulogen_error(setup, VEK_ERROR_BAD_INPUT, "limitcheck", name);
  return false;
}

}  // namespace

void fltLoadPointers(UnxSharedLib* library) {
  if (!library) return;
  library->count = std::size(kEntries);
  library->entries = kEntries;
}

void dummy_function() { fltLoadPointers(nullptr); }

uint32_t xULOGetFilterVersion() { return VEK_FILTER_VERSION; }

int32_t GetOptionsSize() { return sizeof(FilterOptions); }

MemoryHandle xCreateSetup(void* instance, const char* profile, const char* mode, uint32_t /*flags*/) {
  hInst = instance;
  // Comes before the profile is read, since the upper-case identifier names the section to look
  // in.
  strupr(szUL_Filter);
  // Just the upper half has to match: 0x07000001 >> 16 is 0x0700 and passes.
  if (xULOGetFilterVersion() >> 16 != kSupportedMajorVersion) return nullptr;

  OwnedHandle handle(GlobalAlloc(VEK_MEMORY_FLAGS, sizeof(SetupBlock) - sizeof(FilterOptions) + GetOptionsSize()));
  SetupBlock* setup = lock_as<SetupBlock>(handle.get());
  if (!setup) return nullptr;
  setup->magic = VEK_SETUP_MAGIC;
  const bool loaded =
      trap_guard(false, [&] { return load_settings(*setup, text_or_empty(profile), text_or_empty(mode)); });
  GlobalUnlock(handle.get());
  // Only a loaded setup leaves the owner; from then on the host has to free it through
  // xDestroySetup.
  return loaded ? handle.release() : nullptr;
}

int32_t xDestroySetup(MemoryHandle handle) {
  if (!GlobalLock(handle)) return VEK_BAD_SETUP;
  if (SetupBlock* setup = lock_own_setup(handle)) forget_page_selection(setup->options);
  GlobalFree(handle);
  return 0;
}

int32_t xEditSetup(void*, void*, MemoryHandle) { return 0; }

void SetInterpretStructure(SetupBlock& setup, ImportParams& params) {
  setup.writer = nullptr;
  setup.progress = 0;
  setup.import_word = 0;
  setup.status = params.status;
  setup.writer_open_word = params.writer_open_word;
  setup.params = &params;
  // A host string that is too long is cut here, whereas a file name that is too long refuses the
  // import.
  for (int i = 0; i < VEK_HOST_STRINGS; ++i) store_cut(setup.host_strings[i], text_or_empty(params.host_strings[i]));
}

int32_t ImportFile(void* /*reserved*/, const char* first_name, const char* second_name, const char* input,
                   ImportParams* params) {
  SetupBlock* setup = params ? lock_own_setup(params->setup) : nullptr;
  if (!setup) return VEK_BAD_SETUP;
  // Has to precede the storing of the names, because an error about a name reaches the host
  // through the status entered here.
  SetInterpretStructure(*setup, *params);
  std::copy(std::begin(kOpenStatus), std::end(kOpenStatus), setup->open_status);
  setup->settings_word = 0;

  // Stops at the first name that does not fit, so one error is reported and no writer is loaded.
  const bool names_fit = store_file_name(*setup, setup->first_name, first_name) &&
                         store_file_name(*setup, setup->second_name, second_name) &&
                         store_file_name(*setup, setup->input_name, input);
  const int32_t result = names_fit ? ul_vek(*setup) : VEK_ERROR_NO_INPUT;

  // Both point into records that belong to the host for this call, so the setup must not keep them
  // afterwards.
  setup->status = nullptr;
  setup->params = nullptr;
  GlobalUnlock(params->setup);
  return result;
}
