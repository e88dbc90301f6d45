// A whole import from memory, through the entry points and into the SVG writer.

#include <vek/filter.h>

#include <cstring>
#include <string>

#include "base/poll.h"
#include "filter/entry_points.h"
#include "filter/setup_escapes.h"
#include "interp/context.h"
#include "runtime/library.h"
#include "runtime/memory.h"
#include "runtime/text.h"
#include "streams/current_import.h"
#include "tests/fuzz/checks.h"
#include "tests/fuzz/import_choices.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The host cancels after so many calls. One that comes after a stretch of work counts as several, so that an endless
// loop is cheap and a page may still have many marks.
constexpr int kPatience = 1024;
constexpr int kCallsPerStretch = 32;

constexpr char kSurvivalPrologue[] = "errordict { pop errordict exch /pop load put } forall\n";

// The filter, which is linked in, finds its built-in files and the writer here.
class Installation {
 public:
  Installation() {
    require(mkdtemp(folder_.data()), "there is a scratch folder");
    fs::create_symlink(VEK_RESOURCES, path(VEK_FILTER_LIBRARY));
    fs::create_symlink(SVG_WRITER, path("kzunx2.flt"));
    fs::create_directory(path("pictures"));
    store_cut(import_szDLLName, path(VEK_FILTER_LIBRARY));
    writer_.reset(UnxLoadSharedLib(SVG_WRITER));
    require(writer_ != nullptr, "the writer loads");
  }
  ~Installation() { fs::remove_all(folder_); }

  std::string path(const char* name) const { return folder_ + '/' + name; }

 private:
  std::string folder_ = fs::temp_directory_path() / "vek-fuzz-XXXXXX";
  OwnedLibrary writer_;  // libFuzzer holds on to its counters, so it has to outlast each import
};

const Installation* installation;

std::string capability_file(const ImportChoices& choices) {
  constexpr const char* kModels[] = {"CMYK\n", "RGB\n", "GRAY\n", "RGB\n"};
  constexpr const char* kPens[] = {"0\n", "-16\n", "-256\n", "3\n0 0 0\n65535 0 0\n65535 65535 65535\n"};
  constexpr int kFlagCount = 19;
  std::string text = choices.colors & 64 ? "300\n400\n4400\n" : "400\n400\n0\n";
  text += std::string(kModels[choices.colors & 3]) + kModels[choices.colors >> 2 & 3] + kPens[choices.colors >> 4 & 3];
  for (const int value : {choices.lines & 7, choices.lines >> 3, choices.clip_mode % 3}) {
    text += std::to_string(value) + '\n';
  }
  text += "0 0 4400 4400\n";
  for (int i = 0; i < kFlagCount; ++i) text += choices.lacking[i / 8] >> i % 8 & 1 ? "no\n" : "yes\n";
  return text + "Courier\nHelvetica\nTimes-Roman\nSymbol\n";
}

MemoryHandle make_setup(const ImportChoices& choices) {
  const MemoryHandle handle = xCreateSetup(nullptr, installation->path("absent.ini").c_str(), nullptr, 0);
  SetupBlock& setup = *lock_as<SetupBlock>(handle);
  setup.options.box_mode = VEK_BOX_FROM_COMMENT + choices.box_mode % 3;
  setup.options.device_fonts = choices.has(ImportChoices::kDeviceFonts);
  if (choices.has(ImportChoices::kSecondPageOnly)) {
    uint32_t page = 2;
    xEscapeSetup(handle, VEK_ESCAPE_SELECT_PAGES, 1, &page, nullptr, nullptr);
  }
  if (choices.has(ImportChoices::kPoorDevice)) {
    write_file(installation->path("poor/dvrdef.dat"), capability_file(choices));
    store_cut(setup.profile_path, installation->path("poor/absent.ini"));
  }
  return handle;
}

struct Host {
  explicit Host(const ImportChoices& chosen) : choices(chosen) {}

  static int hear(void* data, int kind, int code, int, int, int, intptr_t*) {
    Host& host = *static_cast<Host*>(data);
    host.watch.check();
    // No entry point leads to this setting. The first call comes before the document draws anything.
    if (psc) psc->ply_route = host.choices.has(ImportChoices::kPolygonRoute);
    if (kind == VEK_STATUS_ERROR) host.was_told_of_failure = true;
    if (kind == VEK_STATUS_QUESTION) return host.has_cancelled = true;
    if (kind != VEK_STATUS_PROGRESS || code != 0) return 0;
    host.patience -= psc && poll_state.work_left == kPollInterval ? kCallsPerStretch : 1;
    return host.patience < 0;
  }

  ImportChoices choices;
  int patience = kPatience - choices.impatience * (kPatience / 256);
  bool was_told_of_failure = false;
  bool has_cancelled = false;
  StallWatch watch;
};

void check_and_remove_pictures() {
  for (const fs::path& picture : fs::directory_iterator(installation->path("pictures"))) {
    require(picture.extension() == ".svg", "no temporary file stays");
    require(read_file(picture).ends_with("</svg>\n"), "a picture is complete");
    fs::remove(picture);
  }
}

void import(const std::string& document, const ImportChoices& choices) {
  const OwnedHandle input(GlobalAlloc(VEK_MEMORY_FLAGS, document.size()));
  document.copy(lock_as<char>(input.get()), document.size());

  Host host(choices);
  HostStatus status = {};
  status.data = &host;
  status.callback = Host::hear;
  status.input = input.get();
  ImportParams params = {};
  params.setup = make_setup(choices);
  params.status = &status;
  const int32_t result = ImportFile(nullptr, "", installation->path("pictures/page.svg").c_str(), "", &params);
  xDestroySetup(params.setup);

  host.watch.check();
  require((result != VEK_OK) == (host.was_told_of_failure || host.has_cancelled), "the result agrees with the reports");
  check_and_remove_pictures();
}

}  // namespace

// An import makes thousands of small blocks, so deep allocation stacks and a large quarantine are most of its time.
extern "C" const char* __asan_default_options() { return "malloc_context_size=4:quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("VEK_FILE_DIR");
  unsetenv("VEK_PATH");
  static const Installation installed;
  installation = &installed;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImportChoices choices;
  if (size <= sizeof choices) return 0;
  size -= sizeof choices;
  std::memcpy(&choices, data + size, sizeof choices);
  std::string document = choices.has(ImportChoices::kSurviveErrors) ? kSurvivalPrologue : "";
  import(document.append(data, data + size), choices);
  return 0;
}
