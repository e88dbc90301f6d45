/*
 * Takes lengths and angles out of font matrices, and re-encodes text in two steps: ps_ftcodemap
 * builds a table from glyph names once, and ps_ftmap then runs strings through it in place.
 */
#include "filter/font_measures.h"

#include <cmath>

#include "graphics/device.h"
#include "runtime/text.h"

namespace {

constexpr float kNegligible = 1e-6f;
constexpr int32_t kDegreeSign = 176;  // in Latin-1

struct StandIn {
  std::string_view name;
  int32_t code;
};

constexpr StandIn kStandIns[] = {{"quotesingle", '\''}, {"minus", '-'}, {"bullet", '-'}, {"ring", kDegreeSign}};

bool is_negligible(double x, double y) { return std::abs(x) < kNegligible && std::abs(y) < kNegligible; }
// The vector (3, 4) gives 5; one with both parts negligible gives 1e-6 instead of 0, so that a
// caller can divide by it.
float length_of(double x, double y) { return is_negligible(x, y) ? kNegligible : std::sqrt(x * x + y * y); }
float angle_of(double x, double y) { return is_negligible(x, y) ? 0 : std::atan2(y, x); }

int32_t code_for(std::string_view name, const char* const encoding[kEncodingSize]) {
  if (name.empty() || name.starts_with('.')) return ' ';
  for (const StandIn& stand_in : kStandIns) {
    if (stand_in.name == name) return stand_in.code;
  }
  for (int32_t code = 0; code < kEncodingSize; ++code) {
    if (text_or_empty(encoding[code]) == name) return code;
  }
  return ' ';
}

}  // namespace

FontMeasures ps_ftinfo(const PSMatrix& matrix) {
  return {length_of(matrix.a, matrix.b), length_of(matrix.c, matrix.d), angle_of(matrix.a, matrix.b)};
}

// For {1, 0, 0, 1} this is atan2(1, 0) - atan2(0, 1), or pi/2.
int ps_ftskew(const float matrix[6], float* skew) {
  *skew = angle_of(matrix[2], matrix[3]) - angle_of(matrix[0], matrix[1]);
  return 0;
}

int ps_ftcodemap(const char* const from[256], const char* const to[256], int32_t map[256]) {
  for (int code = 0; code < kEncodingSize; ++code) map[code] = code_for(text_or_empty(from[code]), to);
  return 0;
}

int ps_ftmap(const int32_t map[256], uint8_t* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) text[i] = static_cast<uint8_t>(map[text[i]]);
  return 0;
}
