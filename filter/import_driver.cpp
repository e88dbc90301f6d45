#include "filter/import_driver.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/poll.h"
#include "base/scope_exit.h"
#include "base/trap.h"
#include "filter/box_device.h"
#include "filter/device_state.h"
#include "filter/host_messages.h"
#include "filter/vector_fonts.h"
#include "filter/writer_device.h"
#include "filter/writer_library.h"
#include "filter/writer_range.h"
#include "operators/interpreter.h"
#include "streams/current_import.h"
#include "streams/file_stream.h"
#include "streams/header_probe.h"

namespace {

// In points: a letter page either way up.
constexpr float kDefaultBox[] = {0, 0, 792, 792};

// With its separator; empty when the path has none.
std::string folder_of(std::string_view path) { return std::string(path.substr(0, path.find_last_of("\\/:") + 1)); }

bool needs_box_pass(bool has_comment) {
  return G_Opts->box_mode == VEK_BOX_COMPUTE_ALWAYS || (G_Opts->box_mode == VEK_BOX_COMPUTE_IF_MISSING && !has_comment);
}

void adopt_box_pass(bool has_comment) {
  const IntBox& marked = device_state.marked_box;
  IntBox& extent = device_state.extent;
  const bool has_area = marked.x0 < marked.x1 && marked.y0 < marked.y1;
  if (has_area && (!has_comment || intersection(marked, extent) != marked)) extent = marked;
  device_state.page_count = device_state.counted_pages;
}

// Answers false for an input that cannot be read: a guess could lose its blank pages.
bool count_pages_by_comment(const char* input) {
  G_Interp->progress = 0;
  device_state.page_count = count_pages(input);
  return device_state.page_count > 0;
}

int refuse_unreadable_input() {
  if (device_state.abort_code) return VEK_ERROR_RUN_FAILED;
  ulogen_error(*G_Interp, VEK_ERROR_BAD_INPUT);
  return VEK_ERROR_NO_INPUT;
}

void announce_output_pass() {
  const char* names[std::max<int>(VEK_MAX_FONTS, kBuiltInFontCount)];
  const int16_t count = G_Interp->font_count ? G_Interp->font_count : kBuiltInFontCount;
  for (int i = 0; i < count; ++i)
    names[i] = G_Interp->font_count ? G_Interp->device_fonts[i] : kBuiltInFonts[i].writer_name;
  to_writer<cgiFontList>(count, names);
  to_writer<cgiSlot252>(1);
}

// Leaves nothing of the import behind, in this layer or below.
void forget_import() {
  VFntEnd();
  std::exchange(device_state, {});  // an assignment could keep a buffer
  poll_reset(nullptr);
  FFS_SetSearchPath(nullptr);
  FFSBASE_SetProgress("", nullptr);
}

int import_to_open_writer(SetupBlock& setup) {
  const int font_list_code = SetFontList(setup, {});
  call_slot<cgiSlot29>(setup.writer, 0);
  if (font_list_code) return font_list_code;

  const ScopedValue writer(G_Dvid, setup.writer);
  const ScopedValue interpreted(G_Interp, &setup);
  const ScopedValue options(G_Opts, &setup.options);
  const ScopeExit clean_up([] {
    unlock_input_memory();
    forget_import();
  });
  const int result = vekl(setup.input_name);
  return device_state.abort_code ? device_state.abort_code : result;
}

int import_to_writer(SetupBlock& setup) {
  call_slot<cgiSlot316>(setup.writer, setup.host_strings[0], setup.host_strings[1], setup.host_strings[2]);
  int result = OpenDevice(setup);
  if (!result && HeldHandler(ERR_StandardHandler).run([&] { result = import_to_open_writer(setup); })) {
    ulogen_error(setup, result = VEK_ERROR_NO_RESOURCES);
  }
  const int close_code = CloseDevice(setup);
  return result ? result : close_code;
}

}  // namespace

int32_t ul_vek(SetupBlock& setup) {
  lpMetafile = nullptr;
  setup.writer = OpenTOBZ(nullptr);
  if (!setup.writer) {
    ulogen_error(setup, VEK_ERROR_NO_RESOURCES);
    return VEK_ERROR_NO_RESOURCES;
  }
  const int result = import_to_writer(setup);
  CloseTOBZ(std::exchange(setup.writer, nullptr));
  return result;
}

int vekl(const char* input) {
  device_state = {};
  device_state.driver_running = true;
  poll_reset(check_for_abort);  // a probe may have to read all of a long input

  const int probed = psbbox(input, device_state.comment_box);
  if (probed < 0 || device_state.abort_code) return refuse_unreadable_input();
  const bool has_comment = probed > 0;
  if (!has_comment) std::copy(std::begin(kDefaultBox), std::end(kDefaultBox), device_state.comment_box);
  device_state.extent = box_in_device_units(device_state.comment_box);

  device_state.has_box_pass = needs_box_pass(has_comment);
  if (device_state.has_box_pass) {
    if (vekl_bboxpass(input)) return VEK_ERROR_RUN_FAILED;
    adopt_box_pass(has_comment);
  } else if (!count_pages_by_comment(input)) {
    return refuse_unreadable_input();
  }
  if (!is_in_writer_range(device_state.extent)) {
    ulogen_error(*G_Interp, VEK_ERROR_BAD_INPUT, "limitcheck", "BoundingBox");
    return VEK_ERROR_RUN_FAILED;
  }

  announce_output_pass();
  device_state.input_name = input;
  device_state.in_output_pass = true;
  return psInterpret(input, psdvtobz, vekl_progress);
}

int vekl_bboxpass(const char* input) {
  G_Interp->progress = 0;
  return psInterpret(input, psdvbbox, vekl_progress);
}

int vekl_progress(int percent) {
  G_Interp->progress = device_state.has_box_pass ? percent / 2 + (device_state.in_output_pass ? 50 : 0) : percent;
  return 0;
}

int psInterpret(const char* input, DeviceProc device, ProgressProc progress) {
  const std::unique_ptr<PsContext> context(new (std::nothrow) PsContext{});
  if (!context) {
    ulogen_error(*G_Interp, VEK_ERROR_NO_RESOURCES);
    return 1;
  }
  const std::string search_path = folder_of(G_Interp->profile_path);
  const std::string name = openable_input_name(input);
  if (!search_path.empty()) context->search_path = search_path.c_str();
  context->device_proc = device;
  // The drawing run has to find the files as the measuring run found them, and do to them what the document does once.
  context->files_private = device == psdvbbox;
  context->imagefill_allowed = 1;
  context->poll_proc = check_for_abort;

  const char* const arguments[] = {"startup.ps", name.c_str()};
  const int failed = trap_guard(1, [&] {
    return vekprogress(context.get(), name.c_str(), progress) || veksys(context.get(), std::size(arguments), arguments);
  });
  vekunlock(context.get());  // a trap may have left it current

  if (device_state.abort_code) return 1;
  // A fatal code that an error led to, such as VMerror, is best told by that error's name.
  if (!failed && (context->signal_error || (context->fatal && context->error_name[0]))) {
    // A PDF file runs as PostScript until its first object, and the error there would not tell the user why.
    const char* const note = is_pdf(input) ? "this is a PDF file, which vek does not read" : context->error_note;
    ulogen_error(*G_Interp, VEK_ERROR_BAD_INPUT, context->error_name, context->error_command, note);
    return 1;
  }
  if (!failed && !context->fatal && !context->cancelled) return 0;
  ulogen_error(*G_Interp, VEK_ERROR_INTERPRETER);
  return 1;
}
