// The interpreter context: everything about one run that is not a graphics state.
//
// The embedder zero-fills a PsContext, sets what it wants of the settings, and hands it to veksys. While the
// interpreter works the context is current, and every function reaches it through `psc`. The layers above are known
// here only by name, and are called through InterpreterLinks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/poll.h"
#include "interp/errors.h"
#include "interp/keyed_index.h"
#include "interp/object.h"
#include "interp/operator_numbers.h"
#include "interp/room.h"
#include "runtime/export.h"
#include "streams/stream.h"

struct ChangeRecord;
struct DevCaps;
class OpenImage;
struct FileSupport;
struct GState;
struct NameCache;
struct PsContext;
struct PsPag;
struct TextCache;
struct VMBlockTable;
struct VMRegistry;

// Takes a code and a record of graphics/device.h, and answers 0 for success.
using DeviceProc = int (*)(int code, void* argument);

struct PsStack {
  int32_t limit;  // the document's, perhaps raised for a procedure that the interpreter calls back
  int32_t count;
  PSObject* base;
  int32_t own_end;  // the count that the interpreter's own code may reach (see interp/room.h)
  int32_t reserve;  // the entries above the limit that an error gives the document while it handles the error
  bool reserve_given;

  // Whether the code that runs now may push so many entries.
  bool has_room(int entries) const { return within_limit(entries) || may_go_beyond(entries, own_end - count); }
  // Whether they fit within the limit, which is room for any code.
  bool within_limit(int entries) const { return entries <= limit - count; }
  // The entry at a depth below the top; it must exist.
  PSObject& top(int depth = 0) const { return base[count - 1 - depth]; }
  std::span<PSObject> entries() const { return {base, static_cast<size_t>(count)}; }
  // Pushes objects for which there is room, and which do not lie where they are pushed.
  void append(std::span<const PSObject> objects) {
    for (const PSObject& object : objects) base[count++] = object;
  }
};

// Calls from this layer into those above it.
struct InterpreterLinks {
  using OperatorBody = int (*)();

  OperatorBody bodies[kOperatorCount];
  OperatorBody continuations[kOperatorCount];
  int (*save_graphics)();              // answers the depth before the push, or -1
  int (*restore_graphics)(int depth);  // pops to that depth
  void (*list_graphics_objects)(int depth, std::vector<PSObject>& objects);
};
extern InterpreterLinks interpreter_links;

// What the creator of a context chooses. Zero is the default of each.
struct PsSettings {
  int32_t opstack_size;
  int32_t exstack_size;
  int32_t dictstack_size;
  int32_t time_slice;  // objects to execute in one vekmon call; 0 runs to the end
  int32_t serial_number;
  const char* search_path;     // prefix for file names; null falls back to VEK_PATH
  const char* file_directory;  // the only place where a document may use files of its own; null: VEK_FILE_DIR, or none
  int32_t files_private;       // the run only measures: what it does to files stays in memory and ends with it
  int32_t no_glyph_outline;    // filled glyphs get no extra outline
  int32_t ply_route;           // clips and fill rules are emulated by the polygon library, not by scan lines
  int32_t ply_limit;           // that route is for polygons of fewer points; 0 for all
  int32_t imagefill_allowed;
  DeviceProc device_proc;
  int (*lzw_hook)(PsContext*, PsContext**, int, int);  // nonzero allows an LZW filter
  PsPag* page_index;
  int32_t page_selected;  // from 0
  char input_name[256];
  ProgressProc progress_proc;
  const char* progress_name;  // the file whose reading drives progress, if not the input
  PollProc poll_proc;         // asked every so many objects whether to cancel
};

// The longest note on an error, with its NUL.
constexpr size_t kErrorNoteSize = 128;

// How a run ended. It stays readable after shut-down.
struct PsOutcome {
  int32_t signal_error;  // the document met an error that it did not handle
  bool cancelled;
  bool fatal;
  PsFatal fatal_code;
  char error_name[kMaxNameLength + 1];  // both empty when no error was recorded
  char error_command[kMaxNameLength + 1];
  char error_note[kErrorNoteSize];  // what more the user should know of the error, or empty
};

struct PsTime {
  uint32_t seconds;
  uint32_t milliseconds;
};

// What start-up clears. The arrays are indexed by the save level less one.
struct PsRunState {
  PsStack opstack;
  PsStack exstack;
  PsStack dictstack;  // changed only through interp/dictionary.h, which keeps the lookup cache true
  PsError error_code;
  int32_t proc_depth;      // braces still open; while there are any, objects are collected and not executed
  int32_t push_literal;    // the next object is pushed, not executed
  int32_t limit_access;    // a local value may not be stored into a global container
  uint64_t lookup_epoch;   // a name's cached lookup holds while it has this number
  uint32_t stamp;          // of the innermost save
  uint64_t array_changes;  // stores into arrays and frees of storage: a copy made of an array holds while this stays

  char pending_note[kErrorNoteSize];  // on the error in error_code, for the user
  char handled_note[kErrorNoteSize];  // on the error that the handler in errordict was last called for

  // The interpreter's own room above the limits, which interp/room.h explains.
  int32_t own_code;           // the interpreter's C++ code works for the document (see OwnRoom)
  PerStack document_heights;  // of the stacks when it took over
  int32_t making_prolog;      // the procedures made now are the prolog's, until the first document starts
  int32_t dictionary_lent;    // an `eexec` scope has the dictionary that eexec lends

  int32_t sentinel_count;  // nested runs whose sentinel is still on the execution stack
  uint64_t nested_runs;    // procedures that C++ code has run through psrunproc
  int32_t line_count;
  int32_t error_trap;
  int32_t print_depth;
  int32_t slice_count;
  int32_t rand_seed;
  int32_t user_time, real_time;
  PsTime user_stamp, real_stamp;

  int64_t global_vm_left, local_vm_left;
  int32_t global_blocks, local_blocks;
  VMBlockTable *global_table, *local_table;
  VMRegistry* vm_registry;
  int32_t save_level;
  int32_t save_gdepth[kSaveLevelSlots];
  int32_t save_lblocks[kSaveLevelSlots];
  int64_t save_vm_left[kSaveLevelSlots];
  uint32_t save_stamp[kSaveLevelSlots];
  int32_t obj_format[kSaveLevelSlots];
  VMMode vm_mode[kSaveLevelSlots];
  ChangeRecord* change_list[kSaveLevelSlots];
  uint32_t last_stamp;
  uint32_t pinned_stamp;  // the C++ callers of the nested runs in progress may hold storage of saves up to this one

  FFs *std_in, *std_out, *std_err;
  FileSupport* file_support;
  PixIndex name_index;
  NameCache* name_cache;
  PixIndex* opname_dict;  // operator -> name, and name -> operator for those that the prolog defines

  DevCaps* devcaps;
  int32_t gstate_depth;
  GState* gstate_stack;
  int32_t glyph_fill;  // a glyph is being filled
  int32_t image_fill;  // the next image is a fill pattern
  int32_t type3_depth;
  float charwidth_x, charwidth_y;
  TextCache* text_cache;
  OpenImage* open_image;  // between its begin and its end at the device
};

struct PsContext : PsRunState, PsSettings, PsOutcome {};

// The current context, or null.
VEK_EXPORT PsContext* psc;

inline VMMode& current_vm_mode() { return psc->vm_mode[psc->save_level - 1]; }
inline int32_t& current_object_format() { return psc->obj_format[psc->save_level - 1]; }
