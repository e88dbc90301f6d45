// What the user asked vekimport for.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/failure.h"

// The pages of --pages. A page named alone must exist; a range takes those of its pages that the document has.
struct PageSelection {
  struct Range {
    uint32_t first;
    uint32_t last;  // kLastPage for an open range
  };
  std::set<uint32_t> pages;
  std::vector<Range> ranges;

  bool all() const { return pages.empty() && ranges.empty(); }
  // Every page that is asked for, the ranges cut at `count` when the document's comments give it.
  std::set<uint32_t> resolve(std::optional<uint32_t> count) const;
};

// The highest page that can be asked for.
inline constexpr uint32_t kLastPage = INT16_MAX;

struct Request {
  std::string input;
  std::string output;  // empty: named after the input; kStandardOutput: standard output
  PageSelection pages;
  bool list_pages = false;
  std::optional<uint16_t> box_mode;
  bool device_fonts = false;
  std::string profile;
  double timeout_seconds = 0;  // 0: none
};

// As an output, names standard output, which takes one page.
inline const std::string kStandardOutput = "-";

// The usage error when an output that takes one page, such as standard output or a device, is to take more.
Failure output_takes_one_page(const std::string& output);

// The usage error of a bad request, which names vekimport and points to --help.
Failure bad_usage(const std::string& why);

// Nothing when the help or the version was asked for, and has been printed. Throws a Failure for bad usage.
std::optional<Request> read_command_line(int argc, char** argv);
