/*
 * Keeps one option set for the whole process, which the two setters change and the getters read by
 * copying a value into the caller's buffer.
 */
#include <vek/utility.h>

#include <cstdlib>
#include <cstring>

struct UTOptionSet {
  uint32_t refuse_jpeg;
  UTDirectoryOption temp_directory;
};

namespace {

UTOptionSet global_options;

template <class Option>
bool hand_out(const Option& option, void* value, uint32_t* size) {
  // The size comes in as the room and goes out as the bytes written; with too little room, both
  // stay as they were.
  if (!value || !size || *size < sizeof option) return false;
  std::memcpy(value, &option, sizeof option);
  *size = sizeof option;
  return true;
}

}  // namespace

int32_t UTGetOption(UTOptionSet* set, uint32_t option, void* value, uint32_t* size) {
  if (!set) return 0;
  switch (option) {
    case UTOPT_DISABLE_DCT: return hand_out(set->refuse_jpeg, value, size);
    // An empty path means that none is set, so the query fails.
    case UTOPT_TEMP_DIRECTORY: return set->temp_directory.path[0] && hand_out(set->temp_directory, value, size);
    default: return 0;
  }
}

int32_t UTGetGlobalOption(uint32_t option, void* value, uint32_t* size) {
  // Turns 1 for success into 0, and 0 for failure into -1.
  return UTGetOption(&global_options, option, value, size) ? 0 : -1;
}

UTOptionSet* UTGetGlobalOptionSet(int32_t number) { return number == UT_GLOBAL_OPTION_SET ? &global_options : nullptr; }

void* UTGlobalAllocFunction(uint32_t size) { return std::calloc(size, 1); }

void UTSetRefuseJpeg(uint32_t refuse) { global_options.refuse_jpeg = refuse; }

int32_t UTSetTempDirectory(const char* path) {
  // Null clears the directory, as an empty path does.
  if (!path) path = "";
  // The NUL needs a byte too, so a path as long as the array is refused and the earlier one stays.
  if (std::strlen(path) >= sizeof global_options.temp_directory.path) return -1;
  std::strcpy(global_options.temp_directory.path, path);
  return 0;
}
