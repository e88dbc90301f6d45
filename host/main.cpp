// vekimport: a small host for the filter, which turns a PostScript or EPS document into SVG pictures.

#include <malloc.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "host/cancellation.h"
#include "host/import.h"

namespace {

// The document chooses part of a message, and must not get to control the terminal.
void print_line(std::string line) {
  std::ranges::replace_if(
      line, [](unsigned char character) { return character < ' ' || character == 0x7F; }, '?');
  std::fprintf(stderr, "%s\n", line.c_str());
}

void list_pages(FilterSetup& filter, const Input& input, const Request& request, const PageComments& comments) {
  if (!comments.declared) {
    // What is not PostScript fails as its import would, with the same message.
    if (input.looks_foreign() || input.is_nearly_empty()) {
      ImportPlan trial;
      trial.comments = comments;
      trial.discarded = true;
      import_document(filter, input, request, trial);
    }
    throw Failure{Exit::kFailed, input.title() + ": its comments do not say how many pages it has"};
  }
  for (const std::string& name : filter.page_names(input)) std::puts(name.c_str());
  if (std::fflush(stdout) != 0) throw system_failure("standard output: cannot write", errno);
}

// A page named alone that the comments do not declare is refused before anything is written.
std::set<uint32_t> chosen_pages(const Request& request, const Input& input, std::optional<uint32_t> declared) {
  if (request.pages.all()) return {};
  const auto no_page = [&](uint32_t page) {
    return Failure{Exit::kBadUsage, input.title() + ": there is no page " + std::to_string(page) +
                                        "; its comments declare " + pages_of(*declared)};
  };
  if (declared && !request.pages.pages.empty() && *request.pages.pages.rbegin() > *declared) {
    throw no_page(*request.pages.pages.rbegin());
  }
  std::set<uint32_t> pages = request.pages.resolve(declared);
  if (pages.empty()) throw no_page(request.pages.ranges.front().first);
  return pages;
}

ImportPlan plan_import(const Request& request, const Input& input, const PageComments& comments) {
  ImportPlan plan{.pages = chosen_pages(request, input, comments.declared),
                  .required_pages = request.pages.pages,
                  .comments = comments,
                  .held = is_stream_output(request.output)};
  const bool takes_many = plan.pages.empty() ? comments.declared.value_or(1) > 1 : plan.pages.size() > 1;
  if (plan.held && takes_many) throw output_takes_one_page(request.output);
  return plan;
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
  const PageComments comments = read_page_comments(input.descriptor(), input.title());
  if (request.list_pages) return list_pages(filter, input, request, comments);
  const ImportPlan plan = plan_import(request, input, comments);
  filter.select_pages(plan.pages);
  if (const std::optional<std::string> shortfall = import_document(filter, input, request, plan))
    print_line(*shortfall);
}

int report(const Failure& failure) {
  print_line(failure.message);
  return static_cast<int>(failure.exit);
}

}  // namespace

int main(int argc, char** argv) try {
  std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away is a failed write, which leaves nothing behind
  if (const std::optional<Request> request = read_command_line(argc, argv)) carry_out(*request);
  return static_cast<int>(Exit::kSuccess);
} catch (const Failure& failure) {
  return report(failure);
} catch (const std::exception& error) {
  return report({Exit::kFailed, std::string("vekimport: ") + error.what()});
}
