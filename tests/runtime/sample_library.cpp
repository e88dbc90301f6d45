// The least library that follows the entry-table convention.
#include <vek/library.h>

namespace {

char own_path[VEK_PATH_SIZE];

int answer() { return 42; }

const UnxProcEntry kEntries[] = {
    {"Answer", 1, 0, reinterpret_cast<void*>(answer)}, {VEK_ENTRY_LIBRARY_PATH, 2, 0, own_path}, {}};

}  // namespace

VEK_API void fltLoadPointers(UnxSharedLib* library) {
  library->count = 3;
  library->entries = kEntries;
}
