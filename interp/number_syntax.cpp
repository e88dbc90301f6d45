/*
 * Reads one number from the front of a text without ever stepping back. PSCAN_ParseNumber takes
 * the sign and the leading digits, then finishes an integer itself or passes a copy of its cursor
 * to finish_radix or finish_real. A word counts only when it is used up to its end, and the
 * caller's object is written only then. Reals are computed in single precision where their parts
 * fit it, and through double precision otherwise.
 */
#include "interp/number_syntax.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/text.h"

namespace {

constexpr uint64_t kLargestWhole = std::numeric_limits<int32_t>::max();
constexpr int64_t kLargestExponent = std::numeric_limits<float>::max_exponent10;
constexpr size_t kMostFractionDigits = 30;  // beyond this, single precision runs out of exponent

struct Digits {
  std::string_view text;
  uint64_t value;  // modulo 2^64

  // The value, or one that is larger than any 32-bit number.
  uint64_t capped() const {
    // Ten digits cannot wrap 64 bits, so up to there the value is exact. Leading zeros do not
    // count: in 00000000000012 the first other digit is at 12, not below 14 - 10 = 4, so the
    // answer is 12.
    constexpr size_t kMostDigits = 10;
    const bool huge = text.size() > kMostDigits && text.find_first_not_of('0') < text.size() - kMostDigits;
    return huge ? uint64_t{1} << 40 : value;
  }
};

class NumberText {
 public:
  explicit NumberText(std::string_view text) : next_(text.data()), end_(next_ + text.size()) {}

  bool ended() const { return next_ == end_ || *next_ == ' ' || *next_ == '\0'; }

  bool take(char character) {
    if (next_ == end_ || *next_ != character) return false;
    ++next_;
    return true;
  }

  // Answers -1, 1, or 0 when there is no sign.
  int take_sign() { return take('-') ? -1 : take('+'); }

  Digits take_digits(int base = 10) {
    const char* const start = next_;
    uint64_t value = 0;
    for (int digit; next_ != end_ && (digit = digit_value(*next_, base)) >= 0; ++next_) value = value * base + digit;
    return {{start, next_}, value};
  }

 private:
  const char* next_;
  const char* end_;
};

// Digit by digit in single precision, like the rest of the interpreter's arithmetic.
float ordinary_real(const Digits& whole, std::string_view fraction, int64_t exponent) {
  float value = 0, divisor = 1;
  for (const char digit : fraction) value += static_cast<float>(digit - '0') / (divisor *= 10);
  value += static_cast<float>(static_cast<int32_t>(whole.value));
  if (exponent == 0) return value;
  const auto power = static_cast<float>(std::pow(10.0, std::abs(exponent)));
  return exponent < 0 ? value / power : value * power;
}

// For a literal whose parts do not fit single precision, though its value may.
float extreme_real(std::string_view whole, std::string_view fraction, int64_t exponent) {
  constexpr double kFullMantissa = 1e18;
  double mantissa = 0;
  // Fraction digits enter the mantissa as whole ones, so the exponent makes up for them: 1.5e3
  // becomes 15 with exponent 2. Each digit dropped below adds one back.
  exponent -= std::ssize(fraction);
  for (const std::string_view digits : {whole, fraction}) {
    for (const char digit : digits) {
      if (mantissa < kFullMantissa) {
        mantissa = mantissa * 10 + (digit - '0');
      } else {
        ++exponent;
      }
    }
  }
  // The clamp keeps the power finite, so a zero mantissa gives 0 and not NaN. An exponent beyond
  // 100 either way is out of single precision's reach anyhow.
  const double value = mantissa * std::pow(10.0, std::clamp<int64_t>(exponent, -100, 100));
  return static_cast<float>(std::min<double>(value, std::numeric_limits<float>::max()));
}

float real_value(const Digits& whole, std::string_view fraction, int64_t exponent) {
  if (whole.capped() <= kLargestWhole && fraction.size() <= kMostFractionDigits &&
      std::abs(exponent) <= kLargestExponent) {
    const float value = ordinary_real(whole, fraction, exponent);
    // 12e38 passes the tests above, yet 12 * 1e38 is infinite here; extreme_real then gives the
    // largest real.
    if (std::isfinite(value)) return value;
  }
  return extreme_real(whole.text, fraction, exponent);
}

TokenKind finish_real(NumberText text, int sign, const Digits& whole, PSObject* number) {
  const std::string_view fraction = text.take('.') ? text.take_digits().text : "";
  // Digits on one side of the point are enough: `5.` and `.5` are reals, a lone `.` is not.
  if (whole.text.empty() && fraction.empty()) return PSCAN_NONE;
  int64_t exponent = 0;
  if (text.take('e') || text.take('E')) {
    const bool negative = text.take_sign() < 0;
    const Digits digits = text.take_digits();
    if (digits.text.empty()) return PSCAN_NONE;
    exponent = static_cast<int64_t>(digits.capped()) * (negative ? -1 : 1);
  }
  if (!text.ended()) return PSCAN_NONE;
  const float value = real_value(whole, fraction, exponent);
  *number = ps_real(sign < 0 ? -value : value);
  return PSCAN_REAL;
}

// The base arrives capped, so a long one cannot wrap into the valid range. The digits may wrap,
// which leaves their low 32 bits right: 16#FFFFFFFF gives -1.
TokenKind finish_radix(NumberText text, uint64_t base, PSObject* number) {
  if (base < kMinRadix || base > kMaxRadix) return PSCAN_NONE;
  const Digits digits = text.take_digits(static_cast<int>(base));
  if (digits.text.empty() || !text.ended()) return PSCAN_NONE;
  *number = ps_int(static_cast<int32_t>(digits.value));
  return PSCAN_INTEGER;
}

}  // namespace

TokenKind PSCAN_ParseNumber(std::string_view text, PSObject* number) {
  NumberText word(text);
  while (word.take(' ')) continue;
  const int sign = word.take_sign();
  const Digits whole = word.take_digits();
  // A signed word does not come here, so -16#FF ends as PSCAN_NONE.
  if (sign == 0 && word.take('#')) return finish_radix(word, whole.capped(), number);
  if (whole.text.empty() || !word.ended()) return finish_real(word, sign, whole, number);
  *number = ps_int(static_cast<int32_t>(sign < 0 ? -whole.value : whole.value));
  return PSCAN_INTEGER;
}
