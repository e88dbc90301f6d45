// vekimport: a small host for the filter, which turns a PostScript or EPS document into SVG pictures.

#include <malloc.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "host/cancellation.h"
#include "host/import.h"

namespace {

void list_pages(FilterSetup& filter, const Input& input) {
  for (const std::string& name : filter.page_names(input)) std::puts(name.c_str());
  if (std::fflush(stdout) != 0) throw system_failure("standard output", errno);
}

// The process ends with its one import, so handing memory back meanwhile would only cost system calls and page faults.
void keep_freed_memory() {
  constexpr int kMebibyte = 1 << 20;
  mallopt(M_TOP_PAD, 2 * kMebibyte);
  mallopt(M_MMAP_THRESHOLD, 2 * kMebibyte);
}

void carry_out(const Request& request) {
  keep_freed_memory();
  watch_for_cancellation(request.timeout_seconds);
  std::signal(SIGXFSZ, SIG_IGN);  // a file that grows too large is then a failed write like any other
  const Input input(request.input);
  FilterSetup filter(request);
  if (request.list_pages) {
    list_pages(filter, input);
  } else {
    import_document(filter, input, request);
  }
}

int report(Failure failure) {
  // The document chooses part of the text, and must not get to control the terminal.
  std::ranges::replace_if(
      failure.message, [](unsigned char character) { return character < ' ' || character == 0x7F; }, '?');
  std::fprintf(stderr, "%s\n", failure.message.c_str());
  return static_cast<int>(failure.exit);
}

}  // namespace

int main(int argc, char** argv) try {
  if (const std::optional<Request> request = read_command_line(argc, argv)) carry_out(*request);
  return static_cast<int>(Exit::kSuccess);
} catch (const Failure& failure) {
  return report(failure);
} catch (const std::exception& error) {
  return report({Exit::kFailed, std::string("vekimport: ") + error.what()});
}
