// The graphics state and its stack.
//
// `gsave` is frequent and mostly followed by small changes, so paths and the colour space are shared between states
// until one of them is edited. The document's procedures can change `gxs`, what it holds and the stack's depth: after
// running one, use no pointer or reference into a state from before, but only what was shared out of it.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "base/counted.h"
#include "graphics/color/color_space.h"
#include "graphics/device.h"
#include "graphics/path/path.h"
#include "graphics/text/font_state.h"

struct PLY;

// A counted object that is cloned when it is about to be changed while somebody else holds it too.
template <class T, Ref<T> (*clone)(const T&)>
class CopyOnWrite {
 public:
  CopyOnWrite() = default;
  CopyOnWrite(Ref<T> object) : object_(std::move(object)) {}

  const T& operator*() const { return *object_; }
  const T* operator->() const { return object_.get(); }
  bool is_shared() const { return object_.is_shared(); }

  T& edit() {
    if (object_.is_shared()) object_ = clone(*object_);
    return *object_;
  }

 private:
  Ref<T> object_;
};

using SharedPath = CopyOnWrite<Path, PATH_Clone>;
using SharedColorSpace = CopyOnWrite<CSpace, CSPACE_Clone>;

// A document can nest one gsave fewer than the stack has states. The interpreter's own code may go beyond, into
// states of its own (see PsStack in interp/context.h).
constexpr int kGStateStackSize = 32;
constexpr int kOwnGStates = 4;
constexpr int kGStateSlots = kGStateStackSize + kOwnGStates;
constexpr int kMaxClipLevels = 15;

// The output scale of an axis that has the resolution of the device grid.
constexpr int32_t kUnitOutputScale = 1000;

struct Clip {
  SharedPath path;                   // the points of all levels, one after the other
  std::shared_ptr<IntPath> outline;  // their integer copy, made once for every `grestore` to send; never changed
  int32_t level_count = 0;
  std::array<ClipLevel, kMaxClipLevels> levels{};
  Ref<PLY> polygons;       // the intersection of the levels, on the polygon-library route; never changed
  bool is_initial = true;  // the next `clip` replaces it
};

struct Screen {
  float frequency = 20;
  float angle = 0;
  PSObject spot_function;
};

// The shape of the colour table that was downloaded to the device.
struct PenLayout {
  int32_t cube_entries = 0;
  int32_t cube_side = 0;
  int32_t ramp_entries = 0;
};

struct GState {
  PSMatrix ctm;
  SharedColorSpace color_space;
  SharedPath path;
  Clip clip;
  FontState font;
  PenLayout pens;

  float line_width = 1;
  LineCap line_cap = LineCap::kButt;
  LineJoin line_join = LineJoin::kMiter;
  float miter_limit = 10;
  Dash dash;           // in user space
  float flatness = 1;  // in device units
  bool stroke_adjust = false;

  // Null until they are set: then nothing is generated or removed, and a transfer changes nothing. Groups of four are
  // red, green, blue and gray.
  PSObject black_generation;
  PSObject undercolor_removal;
  std::array<PSObject, 4> transfer;

  // Only kept, and handed back.
  std::array<Screen, 4> screens;
  PSObject halftone;
  IntPoint halftone_phase{};
  bool overprint = false;

  int32_t y_resolution = 0;
  int32_t x_output_scale = kUnitOutputScale;
  int32_t y_output_scale = kUnitOutputScale;
  bool output_off = false;  // after `nulldevice`
  bool no_paint = false;    // a Type 3 glyph runs only for its width or outline
};

// The current graphics state, the top of the context's stack.
extern GState* gxs;

// Empties a path; one that is shared is left to its other holders and not copied first.
inline void clear_path(SharedPath& path) {
  if (path.is_shared()) {
    path = PATH_New();
  } else {
    PATH_Clear(path.edit());
  }
}

// Gives a state the defaults; the colour table's shape, the current font's tables and the dash lengths stay. The device
// hears of the clip when it is the current one.
void psgsini(GState* state);

// Copies a state. The device is not told.
inline void psgscopy(const GState& source, GState* destination) { *destination = source; }

// Pushes a copy of the current state. Answers the depth before, or -1 with `limitcheck`.
int psgsave();

// The level that makes psgrestor a `grestore`, which never pops the state that the innermost `save` pushed.
constexpr int kPreviousGState = -1;

// Pops to a depth, and tells the device the clip and font; a `grestore` that keeps the state `save` pushed tells only
// the clip. Where the stack is no deeper, nothing is popped; so C++ code
// undoes its psgsave with the depth it got, whatever the document has done since.
int psgrestor(int level);

// Makes a copy of a state the current one, and tells the device the clip and font.
int set_current_gstate(const GState& state);

// The interpreter's own psgsave, which may go into the states above the document's.
int save_own_gstate();

// Undoes a psgsave of the interpreter's own when its scope is left, leaving a pending error as it is.
class SavedGState {
 public:
  SavedGState() : depth_(save_own_gstate()) {}
  ~SavedGState();
  SavedGState(const SavedGState&) = delete;
  SavedGState& operator=(const SavedGState&) = delete;

  bool failed() const { return depth_ < 0; }

 private:
  int depth_;
};

// A gstate object is a journalled slot in virtual memory that points at a stored state, so that `restore` takes back
// what was stored since, along with whatever that refers to.
PSObject make_gstate_object(const GState& state);
void store_gstate(const PSObject& gstate, const GState& state);
GState load_gstate(const PSObject& gstate);

// Adds every object that the states up to a depth hold, for `restore` to keep alive.
void list_graphics_objects(int depth, std::vector<PSObject>& objects);
