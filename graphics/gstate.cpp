#include "graphics/gstate.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "graphics/path/clip.h"
#include "interp/execute.h"
#include "interp/vm.h"
#include "runtime/numeric.h"

GState* gxs;

namespace {

// Zero bytes are an empty one, so its block can be finalized from the moment it is allocated.
using StoredGState = std::optional<GState>;

// The defaults, with what they leave as `state` has it: the colour table's shape, the current font's tables and the
// dash lengths.
GState default_gstate(const GState& state_before) {
  GState state;
  state.pens = state_before.pens;
  state.font = state_before.font;
  state.font.dictionary = {};
  state.dash.lengths = state_before.dash.lengths;
  state.y_resolution = gxc->y_resolution;
  const int64_t x_scale = int64_t{gxc->y_resolution} * kUnitOutputScale / gxc->x_resolution;
  state.x_output_scale = std::max(saturate<int32_t>(x_scale), 1);
  state.color_space = make_device_space(CSPACE_TYPE_DEVICEGRAY);
  state.path = PATH_New();
  state.clip.path = PATH_New();
  reset_clip(state);
  return state;
}

// A Type 3 glyph ends by returning to the state that it was shown in, whose font the device still has.
int tell_device() { return pssetclip() || (psc->type3_depth == 0 && reselect_font()); }

// Popping a state cannot be refused, so what the device says to it is no error.
int tell_device_quietly(int (*tell)() = tell_device) {
  const PsError pending = psc->error_code;
  tell();
  if (psc->error_code == PSERR_UNWINDING) return 1;
  psc->error_code = pending;
  return 0;
}

void list_objects(const CSpace& space, std::vector<PSObject>& objects) {
  objects.insert(objects.end(), {space.parameter, space.to_base, space.pattern});
  if (space.base) list_objects(*space.base, objects);
}

void list_objects(const GState& state, std::vector<PSObject>& objects) {
  list_objects(*state.color_space, objects);
  state.font.list_objects(objects);
  objects.insert(objects.end(), {state.black_generation, state.undercolor_removal, state.halftone});
  objects.insert(objects.end(), state.transfer.begin(), state.transfer.end());
  for (const Screen& screen : state.screens) objects.push_back(screen.spot_function);
}

PSObject* slot_of(const PSObject& gstate) { return static_cast<PSObject*>(gstate.storage()); }

StoredGState* stored_in(const PSObject& slot) { return static_cast<StoredGState*>(slot.storage()); }

}  // namespace

void psgsini(GState* state) {
  *state = default_gstate(*state);
  state->ctm = psmtxini();
  if (state == gxs) tell_device_quietly(pssetclip);
}

int psgsave() {
  const int depth = psc->gstate_depth;
  const bool beyond = depth >= kGStateStackSize - 1 && !may_go_beyond(1, kGStateSlots - 1 - depth);
  if (beyond) return -fail(PSERR_LIMITCHECK);
  psgscopy(gxs[0], &gxs[1]);
  ++gxs;
  return psc->gstate_depth++;
}

int save_own_gstate() {
  const OwnRoom own;
  return psgsave();
}

int psgrestor(int level) {
  if (level < kPreviousGState || level >= kGStateSlots - 1) return fail(PSERR_UNREGISTERED);
  if (level == kPreviousGState) {
    if (psc->gstate_depth == 0) {
      psgsini(gxs);
      return 0;
    }
    level = psc->gstate_depth - 1;
    if (level == psc->save_gdepth[psc->save_level - 1]) {
      psgscopy(gxs[-1], gxs);
      return tell_device_quietly(pssetclip);
    }
  }
  for (; psc->gstate_depth > level; --psc->gstate_depth) *gxs-- = {};
  return tell_device_quietly();
}

int set_current_gstate(const GState& state) {
  psgscopy(state, gxs);
  return pssetclip() || reselect_font();
}

SavedGState::~SavedGState() {
  if (failed()) return;
  const PsError pending = psc->error_code;
  HeldHandler(psexec_trapmap).run([this] { psgrestor(depth_); });
  if (pending) psc->error_code = pending;
}

PSObject make_gstate_object(const GState& state) {
  const PSObject gstate = ps_gstate(new (psalloc(sizeof(PSObject))) PSObject);
  store_gstate(gstate, state);
  return gstate;
}

void store_gstate(const PSObject& gstate, const GState& state) {
  PSObject* const slot = slot_of(gstate);
  if (slot->stamp != psc->stamp) {
    void* const block = psalloc_finalized(sizeof(StoredGState),
                                          [](void* stored) { std::destroy_at(static_cast<StoredGState*>(stored)); });
    const PSObject stored = composite_object(PSTYPE_GSTATE, new (block) StoredGState);
    store_slot(slot, stored, is_local(gstate) ? VMMODE_LOCAL : VMMODE_GLOBAL);
  }
  *stored_in(*slot) = state;
}

GState load_gstate(const PSObject& gstate) {
  const PSObject& slot = *slot_of(gstate);
  if (slot.type == PSTYPE_GSTATE) return **stored_in(slot);
  GState state;  // the object has outlived the save under which it was filled
  state.pens = gxs->pens;
  psgsini(&state);
  return state;
}

void list_graphics_objects(int depth, std::vector<PSObject>& objects) {
  for (int i = 0; i <= std::min(depth, psc->gstate_depth); ++i) list_objects(psc->gstate_stack[i], objects);
}
