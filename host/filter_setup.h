// The filter library, found relative to this program, and one setup of it. Failures are thrown.
#pragma once

#include <vek/filter.h>

#include <memory>
#include <set>
#include <vector>

#include "host/command_line.h"
#include "host/files.h"
#include "runtime/library.h"

class FilterSetup {
 public:
  // Applies the request's profile and options. A value in the profile that the filter cannot use is bad usage.
  explicit FilterSetup(const Request& request);

  // Empty: all.
  void select_pages(const std::set<uint32_t>& pages);

  std::vector<std::string> page_names(const Input& input);
  // Answers VEK_OK or a code of <vek/status.h>.
  int import(const Input& input, HostStatus& status, intptr_t writer_open_word);

 private:
  template <class Proc>
  Proc entry(const char* name) const;
  int32_t escape(int32_t number, size_t size = 0, const void* data = nullptr, void* out = nullptr);
  void apply_options(const Request& request);

  ShortPath library_path_;
  ShortPath profile_path_;
  OwnedLibrary library_;
  std::unique_ptr<std::remove_pointer_t<MemoryHandle>, DestroySetupProc> setup_{nullptr, nullptr};
};
