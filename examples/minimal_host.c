// The least that a program has to do to use the filter: load it, create a setup, import, and clear up.
//
//   cc -I PREFIX/include minimal_host.c -o minimal_host -ldl
//   ./minimal_host PREFIX/lib/vek/ul_vek.flt lighthouse.eps lighthouse.svg

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <vek/filter.h>

static void* find_entry(const UnxSharedLib* library, const char* name) {
  for (int i = 0; i < library->count; ++i) {
    const UnxProcEntry* entry = &library->entries[i];
    if (entry->name && strcmp(entry->name, name) == 0) return entry->address;
  }
  return NULL;
}

// The filter has to be told its own path: its built-in files are in that file, and the writer lies beside it.
static int introduce(UnxSharedLib* library, const char* path) {
  const LoadPointersProc load_pointers = (LoadPointersProc)dlsym(library->handle, VEK_LOAD_POINTERS);
  if (load_pointers) load_pointers(library);
  char* own_path = find_entry(library, VEK_ENTRY_LIBRARY_PATH);
  return own_path && snprintf(own_path, VEK_PATH_SIZE, "%s", path) < VEK_PATH_SIZE;
}

// Answering a progress call and the question that follows it with 1 would cancel the import.
static int on_status(void* input, int kind, int code, int first, int second, int severity, intptr_t* arguments) {
  (void)first, (void)second, (void)severity;
  if (kind != VEK_STATUS_ERROR) return 0;
  fprintf(stderr, "%s: error %d", (const char*)input, code);
  if (code == VEK_ERROR_BAD_INPUT && arguments[0] && arguments[1]) {
    fprintf(stderr, ", %s in %s", (const char*)arguments[0], (const char*)arguments[1]);
  }
  fputc('\n', stderr);
  return 0;
}

static int import(const UnxSharedLib* filter, char* input, const char* output) {
  const CreateSetupProc create_setup = (CreateSetupProc)find_entry(filter, VEK_ENTRY_CREATE_SETUP);
  const ImportFileProc import_file = (ImportFileProc)find_entry(filter, VEK_ENTRY_IMPORT_FILE);
  const DestroySetupProc destroy_setup = (DestroySetupProc)find_entry(filter, VEK_ENTRY_DESTROY_SETUP);

  HostStatus status = {.data = input, .callback = on_status};
  ImportParams params = {.setup = create_setup(NULL, NULL, NULL, 0), .status = &status};
  if (!params.setup) {
    fputs("the filter cannot be set up\n", stderr);
    return VEK_BAD_SETUP;
  }
  const int result = import_file(NULL, "", output, input, &params);
  destroy_setup(params.setup);
  return result;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s FILTER INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  UnxSharedLib filter = {.handle = dlopen(argv[1], RTLD_LAZY)};
  if (!filter.handle || !introduce(&filter, argv[1])) {
    fprintf(stderr, "%s\n", filter.handle ? "not the filter, or its path is too long" : dlerror());
    return 1;
  }
  const int result = import(&filter, argv[2], argv[3]);
  dlclose(filter.handle);
  return result == VEK_OK ? 0 : 1;
}
