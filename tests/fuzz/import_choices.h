// An input of the import fuzzer is a document followed by these bytes, which play the host. All zero is the usual
// import.
#pragma once

#include <cstdint>

struct ImportChoices {
  enum Option : uint8_t {
    kDeviceFonts = 1,
    kSecondPageOnly = 4,
    kSurviveErrors = 8,  // without this, most of a mutated program is never reached
    kPoorDevice = 16,    // the fields from `clip_mode` on make the capability file
    kPolygonRoute = 32,
  };

  uint8_t options = 0;
  uint8_t box_mode = 0;
  uint8_t impatience = 0;  // how much sooner the host cancels
  uint8_t clip_mode = 0;
  uint8_t colors = 0;       // the two models and the pens
  uint8_t lines = 0;        // the limits of dashes and widths
  uint8_t lacking[3] = {};  // a bit for each yes-or-no capability

  bool has(Option option) const { return options & option; }
};
