// What the user asked vekimport for.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "host/failure.h"

struct Request {
  std::string input;
  std::string output;        // empty: named after the input; kStandardOutput: standard output
  std::set<uint32_t> pages;  // empty: all
  bool list_pages = false;
  std::optional<uint16_t> box_mode;
  bool device_fonts = false;
  std::string profile;
  double timeout_seconds = 0;  // 0: none
};

// As an output, names standard output, which takes one page.
inline const std::string kStandardOutput = "-";

// The usage error when standard output is to take more than one page.
Failure standard_output_takes_one_page();

// Nothing when the help or the version was asked for, and has been printed. Throws a Failure for bad usage.
std::optional<Request> read_command_line(int argc, char** argv);
