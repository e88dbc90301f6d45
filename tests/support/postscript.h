// Runs a line of PostScript, after the real prolog, against a device that records what it is told.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/device.h"

struct RunSetup {
  // Edits the context's settings before start-up.
  std::function<void(PsContext&)> settings = {};
  // Takes the place of "dvrdef.dat" when it is not empty.
  std::string capability_file = {};
  // Edits the capabilities when the device opens.
  std::function<void(DevCaps&)> capabilities = {};
  // Sees each call that the program causes; an answer replaces the recording device's own.
  std::function<std::optional<int>(int code, void* record)> device = {};
};

struct RunResult {
  // The operand stack from the bottom, such as `1 2.5 3.0 true (text) /name name [1] {add} --add-- -dict- null`; or
  // "error: typecheck", "stopped", "cancelled", or a fatal message.
  std::string text;
  // The calls that the program caused, one line each:
  //   page show 1 | page erase | clip nonzero 0,0,9,9 evenodd M0,0 L9,0 L0,9 | font 8 Times-Roman 12.0 0.0 0.0 12.0
  //   line 3 0,0,0,255 M0,0 L9,0 C1,1 C2,2 C3,3 | polygon nonzero 0,0,0,255 M0,0 L9,0 L0,9 | text 5,7 (abc)
  //   image -1 8x1 0,0 8,0 0,1 8,1 | row f0 | image end
  // The other calls are not listed. Every glyph of a device font is 500 units wide, and its outline a triangle.
  std::vector<std::string> calls;
  PsOutcome outcome;
  // How often the program's run paused at the end of a time slice.
  int pauses = 0;

  // Those of the calls that begin with a word.
  std::vector<std::string> calls_of(std::string_view word) const;
};

// Put before a program, makes user space the device grid.
inline const std::string kDeviceSpace = "matrix setmatrix ";

RunResult run_postscript(std::string_view program, const RunSetup& setup = {});

struct Expectation {
  std::string program;
  std::string text;
};

// Runs each program in an interpreter of its own.
void expect_results(std::initializer_list<Expectation> cases, const RunSetup& setup = {});
