#include "host/filter_setup.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "host/failure.h"
#include "runtime/memory.h"
#include "runtime/profile.h"
#include "runtime/resource.h"
#include "runtime/text.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMostListedPages = INT16_MAX;

fs::path library_folder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / VEK_LIBRARY_DIR; }

// Left to itself the filter would take a profile that it finds in the working directory.
fs::path profile_path(const std::string& asked_for) {
  if (asked_for.empty()) return library_folder() / "ul_vek.ini";
  if (access(asked_for.c_str(), R_OK) != 0) throw system_failure(asked_for, errno, Exit::kBadUsage);
  return asked_for;
}

bool has_resources(const char* library) {
  return std::unique_ptr<ResourceKey, decltype(&uloFreeResList)>(uloListResource(library, RES_ANY, RES_ANY),
                                                                 uloFreeResList) != nullptr;
}

std::string profile_value(const std::string& mode, const char* key, const std::string& profile) {
  char value[VEK_NAME_SIZE];
  const int length = GetPrivateProfileString(mode.c_str(), key, "", value, sizeof value, profile.c_str());
  return std::string(value, static_cast<size_t>(std::clamp<int>(length, 0, sizeof value - 1)));
}

bool profile_sets_box_mode(const SetupBlock& block) {
  return !profile_value(block.mode_name, "BoundingBox", block.profile_path).empty();
}

// The options of a mode that the filter reads, with the values that it knows, in any case. It takes any other value
// as the default, which cannot be what the profile's author meant.
struct ProfileOption {
  const char* key;
  std::vector<std::string_view> values;
};

const ProfileOption kProfileOptions[] = {
    {"BoundingBox", {"Comment", "Auto", "Always"}},
    {"DeviceFonts", {"Yes", "No"}},
    {"SendPostScript", {"Yes", "No"}},
};

std::string listed(const std::vector<std::string_view>& values) {
  std::string list;
  for (size_t i = 0; i < values.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + std::string(values[i]);
  }
  return list;
}

void check_profile_values(const std::string& mode, const std::string& profile, const fs::path& shown_name) {
  for (const auto& [key, values] : kProfileOptions) {
    const std::string value = profile_value(mode, key, profile);
    if (value.empty() || std::ranges::any_of(values, [&](auto known) { return equal_ignoring_case(value, known); })) {
      continue;
    }
    throw Failure{Exit::kBadUsage, shown_name.string() + ": " + key + "=" + value + " is not " + listed(values)};
  }
}

}  // namespace

FilterSetup::FilterSetup(const Request& request)
    : library_path_(library_folder() / VEK_FILTER_LIBRARY), profile_path_(profile_path(request.profile)) {
  const std::string cannot_load = "vekimport: cannot load " + (library_folder() / VEK_FILTER_LIBRARY).string();
  if (access(library_path_.c_str(), R_OK) != 0) throw system_failure(cannot_load, errno);
  library_.reset(UnxLoadSharedLib(library_path_.c_str()));
  if (!library_) throw Failure{Exit::kFailed, cannot_load};
  if (!has_resources(library_path_.c_str())) {
    throw Failure{Exit::kFailed, cannot_load + ": it has lost its built-in files, which strip removes"};
  }

  const auto destroy = entry<DestroySetupProc>(VEK_ENTRY_DESTROY_SETUP);
  setup_ = {entry<CreateSetupProc>(VEK_ENTRY_CREATE_SETUP)(nullptr, profile_path_.c_str(), nullptr, 0), destroy};
  if (!setup_) {
    throw Failure{Exit::kBadUsage, profile_path(request.profile).string() + ": the profile has no mode with a Driver"};
  }
  apply_options(request);
  if (request.device_fonts) escape(VEK_ESCAPE_DEVICE_FONTS);
}

template <class Proc>
Proc FilterSetup::entry(const char* name) const {
  const Proc function = find_entry<Proc>(library_.get(), name);
  if (!function) throw Failure{Exit::kFailed, std::string("vekimport: " VEK_FILTER_LIBRARY " lacks ") + name};
  return function;
}

int32_t FilterSetup::escape(int32_t number, size_t size, const void* data, void* out) {
  return entry<EscapeSetupProc>(VEK_ENTRY_ESCAPE_SETUP)(setup_.get(), number, static_cast<int32_t>(size),
                                                        const_cast<void*>(data), out, nullptr);
}

void FilterSetup::apply_options(const Request& request) {
  SetupBlock& block = *lock_as<SetupBlock>(setup_.get());
  if (request.box_mode || !profile_sets_box_mode(block)) {
    block.options.box_mode = request.box_mode.value_or(VEK_BOX_COMPUTE_IF_MISSING);
  }
  const std::string mode = block.mode_name, path = block.profile_path;
  GlobalUnlock(setup_.get());
  if (!path.empty()) check_profile_values(mode, path, profile_path(request.profile));
}

void FilterSetup::select_pages(const std::set<uint32_t>& chosen) {
  const std::vector<uint32_t> pages(chosen.begin(), chosen.end());
  if (escape(VEK_ESCAPE_SELECT_PAGES, pages.size(), pages.data()) != 0) throw std::bad_alloc();
}

std::vector<std::string> FilterSetup::page_names(const Input& input) {
  std::vector<char*> names(1 + kMostListedPages);
  if (escape(VEK_ESCAPE_LIST_PAGES, kMostListedPages, input.short_path().c_str(), names.data()) < 0) {
    throw Failure{Exit::kFailed, input.title() + ": cannot be read"};
  }
  std::vector<std::string> pages;
  // The first name is the title of the whole document.
  for (size_t i = 1; i < names.size() && names[i]; ++i) {
    pages.emplace_back(names[i]);
    std::free(names[i]);
  }
  return pages;
}

int FilterSetup::import(const Input& input, HostStatus& status, intptr_t writer_open_word) {
  ImportParams params{};
  params.setup = setup_.get();
  params.writer_open_word = writer_open_word;
  params.status = &status;
  return entry<ImportFileProc>(VEK_ENTRY_IMPORT_FILE)(nullptr, "", "", input.short_path().c_str(), &params);
}
