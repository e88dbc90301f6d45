// Makes an import current, as the import driver does. Without one no disk file opens but the built-in ones.
#pragma once

#include <vek/setup.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "runtime/memory.h"
#include "streams/current_import.h"

class PublishedImport {
 public:
  explicit PublishedImport(std::string_view input_name = "") {
    input_name.copy(setup->input_name, VEK_NAME_SIZE - 1);
    setup->status = params.status = &status;
    setup->params = &params;
    G_Interp = setup.get();
    G_Opts = &setup->options;
  }
  PublishedImport(const PublishedImport&) = delete;
  PublishedImport& operator=(const PublishedImport&) = delete;

  ~PublishedImport() {
    unlock_input_memory();
    G_Interp = nullptr;
    G_Opts = nullptr;
  }

  // Supplies the input as a memory handle, which is read when its name is empty.
  void supply(std::string_view text) {
    unlock_input_memory();
    memory_.reset(GlobalAlloc(VEK_MEMORY_FLAGS, text.size()));
    std::ranges::copy(text, lock_as<char>(memory_.get()));
    status.input = memory_.get();
  }

  const std::unique_ptr<SetupBlock> setup = std::make_unique<SetupBlock>();
  ImportParams params = {};
  HostStatus status = {};

 private:
  OwnedHandle memory_;
};

// Names the file that carries the built-in files.
inline void use_resources_of(std::string_view path) {
  import_szDLLName[path.copy(import_szDLLName, VEK_PATH_SIZE - 1)] = 0;
}
