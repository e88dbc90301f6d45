// What a test and the recording writer share. The test passes its address as the writer-open word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Recording {
  // A line for each call: the slot's name without "cgi", then its arguments. The error slots are left out.
  std::vector<std::string> calls;
  std::string raw_data;

  bool accepts_raw_postscript = false;
  // Every call of these leaves an error pending, as a writer does that keeps its oldest error until it is cleared.
  std::string failing_slot;  // leaves `failure`
  int16_t failure = 0;
  std::string harmless_slot;  // leaves the error that the import goes on after
  int16_t open_result = 0;
  int16_t final_result = 0;
};

// The recording writer gives every glyph the width that Courier has.
constexpr int kRecordedGlyphWidth = 600;
