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
  std::string failing_slot;  // every call of it leaves `failure` pending
  int16_t failure = 0;
  int16_t open_result = 0;
  int16_t final_result = 0;
};

// The recording writer gives every glyph the width that Courier has.
constexpr int kRecordedGlyphWidth = 600;
