// What a program in device space draws, for the tests of paths, clips, fills and strokes.
#pragma once

#include <gmock/gmock.h>

#include "tests/support/postscript.h"

using Marks = std::vector<std::string>;

// `x y M`, `x y L` and `x y side Box`, which adds a closed square.
inline const std::string kShorthand = kDeviceSpace +
                                      "/M /moveto load def /L /lineto load def /Box { dup //systemdict /@drawrect get "
                                      "exec } def ";

// The lines and polygons of a program that succeeds. The colour is left out where it is black.
inline Marks marks_of(const std::string& program, const RunSetup& setup = {}) {
  const std::string_view black = " 0,0,0,255";
  const RunResult result = run_postscript(kShorthand + program, setup);
  EXPECT_EQ(result.text, "") << program;
  Marks marks;
  for (std::string call : result.calls) {
    if (const size_t at = call.find(black); at != std::string::npos) call.erase(at, black.size());
    if (call.starts_with("line") || call.starts_with("polygon")) marks.push_back(call);
  }
  return marks;
}

inline void expect_marks(std::initializer_list<std::pair<std::string, Marks>> cases, const RunSetup& setup = {}) {
  for (const auto& [program, marks] : cases) EXPECT_EQ(marks_of(program, setup), marks) << program;
}

inline RunSetup device_without(uint32_t flags) {
  return {.capabilities = [flags](DevCaps& caps) { caps.flags &= ~flags; }};
}

inline RunSetup device_with_clip_mode(DevClipMode mode) {
  return {.capabilities = [mode](DevCaps& caps) { caps.clip_mode = mode; }};
}

// A setup whose device fails every call with this code.
inline RunSetup failing_at(DeviceCode failing, RunSetup setup = {}) {
  setup.device = [failing](int code, void*) { return code == failing ? std::optional(1) : std::nullopt; };
  return setup;
}
