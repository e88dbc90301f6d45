// A host for tests. It installs the built filter with a writer of its choice in a scratch folder, loads it, and keeps
// what the filter reports.
#pragma once

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <vek/filter.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/library.h"
#include "runtime/memory.h"
#include "runtime/text.h"
#include "tests/filter/recording.h"
#include "tests/support/scratch_folder.h"

using Lines = std::vector<std::string>;

// One page of an inch square, on which user space is device space.
inline std::string in_device_space(const std::string& program) {
  return "%!\n%%BoundingBox: 0 0 72 72\n[1 0 0 1 0 0] setmatrix\n" + program + "\n";
}

class TestHost {
 public:
  // Without a writer, none is installed.
  explicit TestHost(const char* writer = RECORDING_WRITER) {
    const std::filesystem::path installed = folder_.path() + "/lib";
    std::filesystem::create_directory(installed);
    std::filesystem::create_symlink(UTILITY_LIBRARY, installed / "libqv_ut.so");
    std::filesystem::create_symlink(FILTER_LIBRARY, installed / VEK_FILTER_LIBRARY);
    if (writer) std::filesystem::create_symlink(writer, installed / "kzunx2.flt");
    status.data = this;
    status.callback = hear;
    params.status = &status;
    if (text_or_empty(writer) == RECORDING_WRITER) params.writer_open_word = reinterpret_cast<intptr_t>(&recording);
    load();
  }
  ~TestHost() { unload(); }
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  void load() {
    library.reset(UnxLoadSharedLib((folder_.path() + "/lib/" VEK_FILTER_LIBRARY).c_str()));
    if (!library) throw std::runtime_error("the filter does not load");
    create_setup();
  }

  void unload() {
    destroy_setup();
    library.reset();
  }

  template <class Proc>
  Proc entry(const char* name) const {
    return find_entry<Proc>(library.get(), name);
  }

  template <class Pointer>
  Pointer symbol(const char* name) const {
    return reinterpret_cast<Pointer>(dlsym(library->handle, name));
  }

  // Replaces the setup, and answers whether there is one.
  bool create_setup(const char* profile = nullptr, const char* mode = nullptr) {
    destroy_setup();
    params.setup = entry<CreateSetupProc>(VEK_ENTRY_CREATE_SETUP)(nullptr, profile, mode, 0);
    return params.setup;
  }

  // Replaces the setup by one whose mode has these entries.
  void use_profile(const std::string& entries) {
    write_file("test.ini", "[UL_VEK]\n~Mode=Test\n[Test]\nDriver=UL_VEK.1\n" + entries);
    ASSERT_TRUE(create_setup("test.ini"));
  }

  SetupBlock& setup() const { return *lock_as<SetupBlock>(params.setup); }

  int32_t escape(int32_t number, int32_t size = 0, const void* data = nullptr, void* out = nullptr) const {
    return entry<EscapeSetupProc>(VEK_ENTRY_ESCAPE_SETUP)(params.setup, number, size, const_cast<void*>(data), out,
                                                          nullptr);
  }

  void select_pages(const std::vector<uint32_t>& pages) const {
    escape(VEK_ESCAPE_SELECT_PAGES, pages.size(), pages.data());
  }

  int32_t import_named(const std::string& input, const std::string& output = "out.svg") {
    errors.clear();
    progress.clear();
    recording.calls.clear();
    recording.raw_data.clear();
    return entry<ImportFileProc>(VEK_ENTRY_IMPORT_FILE)(nullptr, "first", output.c_str(), input.c_str(), &params);
  }

  int32_t import(const std::string& document) {
    write_file("input.ps", document);
    return import_named("input.ps");
  }

  // The recorded calls of these slots.
  Lines calls(std::initializer_list<std::string_view> slots) const {
    Lines found;
    for (const std::string& call : recording.calls) {
      if (std::ranges::count(slots, call.substr(0, call.find(' ')))) found.push_back(call);
    }
    return found;
  }

  // The calls of these slots that a program in device space leads to.
  Lines draw(const std::string& program, std::initializer_list<std::string_view> slots) {
    EXPECT_EQ(import(in_device_space(program)), VEK_OK) << program << '\n' << testing::PrintToString(errors);
    return calls(slots);
  }

 private:
  ScratchFolder folder_;

 public:
  OwnedLibrary library;
  HostStatus status = {};
  ImportParams params = {};
  Recording recording;
  Lines errors;               // each a code and its texts, and the note in brackets
  std::vector<int> progress;  // without repeats
  std::function<bool()> wants_to_cancel = [] { return false; };
  bool confirms_cancelling = true;

 private:
  void destroy_setup() { entry<DestroySetupProc>(VEK_ENTRY_DESTROY_SETUP)(std::exchange(params.setup, nullptr)); }

  static int hear(void* data, int kind, int code, int first, int, int, intptr_t* arguments) {
    TestHost& host = *static_cast<TestHost*>(data);
    if (kind == VEK_STATUS_QUESTION) return host.confirms_cancelling;
    if (kind == VEK_STATUS_ERROR) {
      std::string& line = host.errors.emplace_back(std::to_string(code));
      for (int i = 0; i < 2 && arguments[i]; ++i)
        line += std::string(" ") + reinterpret_cast<const char*>(arguments[i]);
      const char* const note = arguments[2] ? reinterpret_cast<const char*>(arguments[2]) : "";
      if (*note) line += std::string(" (") + note + ")";
    }
    if (kind != VEK_STATUS_PROGRESS || code != 0) return 0;
    if (host.progress.empty() || host.progress.back() != first) host.progress.push_back(first);
    return host.wants_to_cancel();
  }
};
