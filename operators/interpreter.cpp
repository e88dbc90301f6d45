/*
 * Carries a context through one run of the interpreter: vekint builds it up, vekmon executes a
 * slice at a time and vekfin takes it down. All contexts share the globals `psc`, `gxc`, `gxs` and
 * `poll_state`, so each of these three steps holds a CurrentContext, which claims them and gives
 * them back. Start-up is a chain of attempts that stops at the first failure, after which vekint
 * itself calls shut_down. The page and progress calls only change settings that later steps pick
 * up.
 */
#include "operators/interpreter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "graphics/gstate.h"
#include "interp/array.h"
#include "interp/dictionary.h"
#include "interp/execute.h"
#include "interp/file_support.h"
#include "interp/operator_list.h"
#include "interp/vm.h"
#include "operators/operator_table.h"
#include "runtime/text.h"
#include "streams/file_stream.h"
#include "streams/masked_stream.h"
#include "streams/page_index.h"

namespace {

using Arguments = std::span<const char* const>;

// Makes a context current for a scope.
class CurrentContext {
 public:
  // The lock comes first, since everything after it writes globals that another context may be
  // using. A cancellation from an earlier slice is requested again after the reset, and `gxs`
  // stays null until a graphics state stack exists.
  explicit CurrentContext(PsContext* context) : context_(context) {
    veklock(context);
    poll_reset(context->poll_proc);
    if (context->cancelled) request_cancel();
    gxc = context->devcaps;
    gxs = context->gstate_stack ? context->gstate_stack + context->gstate_depth : nullptr;
  }
  // The cancelled flag is saved before poll_reset, and the lock goes last, so that no other
  // context gets in while the globals are being cleared.
  ~CurrentContext() {
    context_->cancelled = poll_state.cancelled;
    poll_reset(nullptr);
    gxc = nullptr;
    gxs = nullptr;
    vekunlock(context_);
  }
  CurrentContext(const CurrentContext&) = delete;
  CurrentContext& operator=(const CurrentContext&) = delete;

 private:
  PsContext* context_;
};

// Runs a step that answers nothing. Answers 1 when it traps.
template <class Step>
int guarded(Step step) {
  return HeldHandler(ERR_StandardHandler).run(step) ? 1 : 0;
}

// Runs a step of the start-up; when it fails or traps, that is the fatal code.
template <class Step>
bool attempt(PsFatal code, Step step) {
  // Starts as true so that a step which traps midway counts as failed. A step with a result fails
  // on any nonzero answer, so the test `argc < 1` answers true for failure.
  bool failed = true;
  guarded([&] {
    if constexpr (std::is_void_v<decltype(step())>) {
      step();
      failed = false;
    } else {
      failed = step();
    }
  });
  if (failed) pserror(code);
  return !failed;
}

void link_layers() {
  install_operators();
  interpreter_links.save_graphics = psgsave;
  interpreter_links.restore_graphics = psgrestor;
  interpreter_links.list_graphics_objects = list_graphics_objects;
}

void connect_streams() {
  veksetprogress();
  veksetpath(psc);
}

// Sets `gxc` and `gxs` as well, because the CurrentContext of this call was built before these
// allocations.
void allocate_graphics() {
  if (!psc->device_proc) psc->device_proc = psdvdump;
  gxc = psc->devcaps = new DevCaps;
  gxs = psc->gstate_stack = new GState[kGStateSlots];
}

// The strings are copies, since the document may write into them.
int define_arguments(Arguments arguments) {
  std::vector<PSObject> strings(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (make_string(&strings[i], text_or_empty(arguments[i]))) return 1;
  }
  PSObject array;
  return make_array(&array, strings, PSACCESS_READONLY) || psdadd(system_dictionary(), ps_name("@args"), array);
}

// The page size that the prolog gives `currentpagedevice`: the device's, or else a letter page either way up.
int define_page_size() {
  // Both sides must be positive or both are replaced: 612 by 0 becomes 792 by 792. A whole side
  // such as 612 is stored as an integer, and 595.5 as a real.
  constexpr float kDefaultSide = 792;
  const Point size = gxc->page_size.x > 0 && gxc->page_size.y > 0 ? gxc->page_size : Point{kDefaultSide, kDefaultSide};
  const auto number = [](float side) {
    return side == std::trunc(side) ? ps_int(static_cast<int32_t>(side)) : ps_real(side);
  };
  const PSObject sides[] = {number(size.x), number(size.y)};
  PSObject array;
  return make_array(&array, sides, PSACCESS_READONLY) || psdadd(system_dictionary(), ps_name("@pagesize"), array);
}

int open_startup_file(const char* name) {
  PSObject string;
  return make_string(&string, text_or_empty(name)) || pspush(string) || psexop(OP_RUN);
}

// The argument count is checked here, before start_with_device reads `arguments[0]`. Success also
// tells vekint to have the device closed if a later step fails.
bool start_without_device(int argc) {
  return attempt(PSFATAL_SYSMEM, connect_streams) && attempt(PSFATAL_NOARGS, [argc] { return argc < 1; }) &&
         attempt(PSFATAL_MEMORY, psminit) && attempt(PSFATAL_SYSMEM, allocate_graphics) &&
         attempt(PSFATAL_NAMES, psnamini) && attempt(PSFATAL_FILES, psfinit);
}

// The system dictionary is loaded before the arguments and the page size are added to it.
bool start_with_device(Arguments arguments) {
  psc->rand_seed = 1;
  psc->making_prolog = 1;
  psc->real_stamp = pstime();
  return attempt(PSFATAL_GRAPHICS, psgxini) && attempt(PSFATAL_SYSDICT, psldsysd) &&
         attempt(PSFATAL_ARGS, [arguments] { return define_arguments(arguments) || define_page_size(); }) &&
         attempt(PSFATAL_STARTUP, [arguments] { return open_startup_file(arguments[0]); });
}

// Frees whatever there is of a run. Answers 1 when closing the device traps.
int shut_down(bool device_opened) {
  // What a cancelled document left in its output files is still written. But closing a filter can set off any amount
  // of coding, and the embedder is no longer asked, so there is a fixed allowance.
  constexpr int64_t kClosingWork = 1 << 19;
  // The document's own polling state is put back at the end, so CurrentContext still records
  // whether the run was cancelled.
  const PollState polling = std::exchange(poll_state, {.work_left = kClosingWork, .proc = [] { return 1; }});
  // The exchanges leave null behind, so nothing is deleted twice. DevCaps outlives DEV_CLOSE,
  // because `gxc` still points to it during that call.
  delete[] std::exchange(psc->gstate_stack, nullptr);
  gxs = nullptr;
  psffin();
  psmfin();
  const int result = device_opened ? guarded([] { ask_device(DEV_CLOSE); }) : 0;
  OBJ_End();
  delete std::exchange(psc->devcaps, nullptr);
  guarded([] { FFSBASE_SetProgress("", nullptr); });
  FFSMASK_SetProgress(nullptr);
  poll_state = polling;
  return result;
}

// The context owns the index as a raw pointer until vekfinpages deletes it. An input that opens
// but yields no index counts as one page.
int index_pages(PsContext* context, const char* name) {
  veksetpath(context);
  const Ref<FFs> input = store_whole(context->input_name, name) ? FFSBASE_New(name, FFS_READ) : nullptr;
  if (!input) return 0;
  context->page_selected = 0;
  context->page_index = PSPAG_New(*input).release();
  return context->page_index ? PSPAG_GetNPages(*context->page_index) : 1;
}

}  // namespace

int veksys(PsContext* context, int argc, const char* const* argv) {
  if (vekint(context, argc, argv)) return 1;
  while (vekmon(context) == 0) continue;
  return vekfin(context) ? 2 : 0;
}

// Only the run state and the outcome are cleared, so the embedder's other settings survive. On
// success the objects stay alive for vekmon, and the OBJ_End that matches this OBJ_Init comes in
// shut_down.
int vekint(PsContext* context, int argc, const char* const* argv) {
  static_cast<PsRunState&>(*context) = {};
  static_cast<PsOutcome&>(*context) = {};
  const CurrentContext current(context);
  OBJ_Init();
  link_layers();
  const bool device_opened = start_without_device(argc);
  if (device_opened && start_with_device({argv, static_cast<size_t>(argc)})) return 0;
  shut_down(device_opened);
  return 1;
}

// The progress settings are handed over again for each slice, since another context may have
// replaced them in between. If that fails, the run ends with -1.
int vekmon(PsContext* context) {
  const CurrentContext current(context);
  const int result = attempt(PSFATAL_SYSMEM, veksetprogress) ? psexec(PSEXEC_RUN) : -1;
  // The start-up file has run its course. Whatever runs in this context from now on is not the prolog.
  if (result < 0) context->making_prolog = 0;
  return result;
}

int vekfin(PsContext* context) {
  const CurrentContext current(context);
  return shut_down(true);
}

// A failed exchange writes the current holder into `holder`, so it must be null again before the
// next try; otherwise the exchange would take the lock from that holder. A context that already
// holds it passes at once. Holds are not counted: one vekunlock ends them all.
void veklock(PsContext* context) {
  PsContext* holder = nullptr;
  while (!std::atomic_ref(psc).compare_exchange_strong(holder, context) && holder != context) {
    holder = nullptr;
    std::this_thread::yield();
  }
}

// Does nothing unless this context is the holder.
void vekunlock(PsContext* context) { std::atomic_ref(psc).compare_exchange_strong(context, nullptr); }

// Without either setting the prefix stays as it is.
void veksetpath(const PsContext* context) {
  const char* const path = context->search_path ? context->search_path : std::getenv("VEK_PATH");
  if (path) FFS_SetSearchPath(path);
}

void veksetprogress() {
  // Just one of the two stream layers gets the procedure: the masked one for an indexed input
  // without a progress name, and the base one otherwise.
  const bool by_page = psc->page_index && !psc->progress_name;
  FFSBASE_SetProgress(psc->progress_name ? psc->progress_name : psc->input_name,
                      by_page ? nullptr : psc->progress_proc);
  FFSMASK_SetProgress(by_page ? psc->progress_proc : nullptr);
}

// The procedure is set even when the name is refused.
int vekprogress(PsContext* context, const char* name, ProgressProc progress) {
  context->progress_proc = progress;
  return name && !store_whole(context->input_name, name);
}

int vekpages(PsContext* context, const char* name) {
  vekfinpages(context);
  return trap_guard(0, [=] { return index_pages(context, name); });
}

void vekfinpages(PsContext* context) {
  if (context->page_index) OBJ_Delete(header_of(std::exchange(context->page_index, nullptr)));
}

// A page out of range leaves the earlier choice in place: with 10 pages, 9 is taken and 10
// ignored.
void vekpgbegin(PsContext* context, int page) {
  if (context->page_index && page >= 0 && page < PSPAG_GetNPages(*context->page_index)) context->page_selected = page;
}

void vekpgend(PsContext*) {}

void vekbegin() { OBJ_Init(); }

void vekend() { OBJ_End(); }

int psdvdump(int, void*) { return 0; }

int pr_cap(int) { return 0; }
int pr_join(int, float, int) { return 0; }
int pr_color(int, int, const uint16_t*) { return 0; }
