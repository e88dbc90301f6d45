// Operators that compute with numbers. Integer results wrap and never become reals; reals have single precision.

#include <cmath>
#include <functional>
#include <utility>

#include "interp/object_utilities.h"
#include "operators/operator_table.h"
#include "operators/results.h"
#include "runtime/numeric.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951;
constexpr float kFullTurn = 360;
constexpr int kIntegerBits = 32;

// a b -> a real if either is one, else an integer
template <int32_t (*on_integers)(int32_t, int32_t), class OnReals>
int combine_numbers() {
  // Two operands of one type are by far the commonest, and need neither the checked fetch nor a conversion. Anything
  // else, an error included, takes the general way.
  const PsStack& stack = psc->opstack;
  if (stack.count >= 2) [[likely]] {
    const PSObject& first = stack.top(1);
    const PSObject& second = stack.top();
    if (first.type == PSTYPE_REAL && second.type == PSTYPE_REAL) {
      return replace_operands(2, ps_real(OnReals()(first.real(), second.real())));
    }
    if (first.type == PSTYPE_INTEGER && second.type == PSTYPE_INTEGER) {
      return replace_operands(2, ps_int(on_integers(first.integer(), second.integer())));
    }
  }
  PSObject *a, *b;
  if (psopget2(kNumber, kNumber, &a, &b, 1)) return 1;
  psexnum(a, b);
  if (a->type == PSTYPE_INTEGER) return replace_operands(2, ps_int(on_integers(a->integer(), b->integer())));
  return replace_operands(2, ps_real(OnReals()(a->real(), b->real())));
}

// dividend divisor -> real
int op_div() {
  PSObject *dividend, *divisor;
  if (psopget2(kNumber, kNumber, &dividend, &divisor, 1)) return 1;
  if (divisor->number() == 0) return fail(PSERR_UNDEFINEDRESULT);
  return replace_operands(2, ps_real(dividend->number() / divisor->number()));
}

// dividend divisor -> integer, with the fraction dropped
int op_idiv() {
  PSObject *dividend, *divisor;
  if (psopget2(kInteger, kInteger, &dividend, &divisor, 1)) return 1;
  if (divisor->integer() == 0) return fail(PSERR_UNDEFINEDRESULT);
  const int64_t quotient = int64_t{dividend->integer()} / divisor->integer();
  if (!std::in_range<int32_t>(quotient)) return fail(PSERR_UNDEFINEDRESULT);
  return replace_operands(2, ps_int(static_cast<int32_t>(quotient)));
}

// dividend divisor -> remainder, with the dividend's sign
int op_mod() {
  PSObject *dividend, *divisor;
  if (psopget2(kInteger, kInteger, &dividend, &divisor, 1)) return 1;
  if (divisor->integer() == 0) return fail(PSERR_UNDEFINEDRESULT);
  return replace_operands(2, ps_int(static_cast<int32_t>(int64_t{dividend->integer()} % divisor->integer())));
}

PSObject negated(const PSObject& number) {
  return number.type == PSTYPE_REAL ? ps_real(-number.real()) : ps_int(wrapping_subtract(0, number.integer()));
}

// number -> number
int op_neg() {
  PSObject* number;
  return psopget1(kNumber, &number, 0) || replace_operands(1, negated(*number));
}

// number -> number
int op_abs() {
  PSObject* number;
  return psopget1(kNumber, &number, 0) || (number->number() < 0 && replace_operands(1, negated(*number)));
}

// number -> whole number of the same type, within the range of the integers
int make_whole(double (*rounding)(double)) {
  PSObject* number;
  if (psopget1(kNumber, &number, 0)) return 1;
  if (number->type == PSTYPE_REAL) *number = ps_real(saturate<int32_t>(rounding(number->real())));
  return 0;
}

int op_ceiling() {
  return make_whole([](double x) { return std::ceil(x); });
}
int op_floor() {
  return make_whole([](double x) { return std::floor(x); });
}
int op_round() {
  return make_whole([](double x) { return std::floor(x + 0.5); });
}
int op_truncate() {
  return make_whole([](double x) { return std::trunc(x); });
}

// number -> real
int op_sqrt() {
  PSObject* number;
  if (psopget1(kNumber, &number, 0)) return 1;
  if (number->number() < 0) return fail(PSERR_RANGECHECK);
  return replace_operands(1, ps_real(std::sqrt(number->number())));
}

double exact_value(const PSObject& number) {
  return number.type == PSTYPE_REAL ? double{number.real()} : number.integer();
}

// base exponent -> real
int op_exp() {
  PSObject *first, *second;
  if (psopget2(kNumber, kNumber, &first, &second, 1)) return 1;
  const double base = exact_value(*first), exponent = exact_value(*second);
  if ((base == 0 && exponent == 0) || (base < 0 && exponent != std::trunc(exponent))) {
    return fail(PSERR_UNDEFINEDRESULT);
  }
  return replace_operands(2, ps_real(std::pow(base, exponent)));
}

// number -> real
int take_logarithm(double (*logarithm)(double)) {
  PSObject* number;
  if (psopget1(kNumber, &number, 0)) return 1;
  if (number->number() <= 0) return fail(PSERR_RANGECHECK);
  return replace_operands(1, ps_real(logarithm(number->number())));
}

int op_ln() {
  return take_logarithm([](double x) { return std::log(x); });
}
int op_log() {
  return take_logarithm([](double x) { return std::log10(x); });
}

// degrees -> real
int op_sin() {
  PSObject* angle;
  return psopget1(kNumber, &angle, 0) || replace_operands(1, ps_real(std::sin(angle->number() / kDegreesPerRadian)));
}

// degrees -> real
int op_cos() {
  PSObject* angle;
  return psopget1(kNumber, &angle, 0) || replace_operands(1, ps_real(std::cos(angle->number() / kDegreesPerRadian)));
}

// y x -> degrees, from 0 to below 360
int op_atan() {
  PSObject *y, *x;
  if (psopget2(kNumber, kNumber, &y, &x, 1)) return 1;
  if (y->number() == 0 && x->number() == 0) return fail(PSERR_UNDEFINEDRESULT);
  const double degrees = std::atan2(double{y->number()}, double{x->number()}) * kDegreesPerRadian;
  const auto angle = static_cast<float>(degrees < 0 ? degrees + kFullTurn : degrees);
  return replace_operands(2, ps_real(angle == kFullTurn ? 0 : angle));
}

uint32_t shifted(uint32_t bits, int32_t leftwards) {
  if (leftwards <= -kIntegerBits || leftwards >= kIntegerBits) return 0;
  return leftwards >= 0 ? bits << leftwards : bits >> -leftwards;
}

// integer shift -> integer
int op_bitshift() {
  PSObject *bits, *shift;
  if (psopget2(kInteger, kInteger, &bits, &shift, 1)) return 1;
  return replace_operands(2, ps_int(static_cast<int32_t>(shifted(bits->integer(), shift->integer()))));
}

// -> integer
int op_rand() {
  // Each draw is the next seed, so the generator has just fifteen bits of state. This one visits all their values in
  // one cycle; hence no draw equals its seed.
  constexpr uint32_t kMultiplier = 20077, kIncrement = 12345, kModulus = 1 << 15;
  constexpr int32_t kResultScale = 65536;
  const auto draw = static_cast<int32_t>((psc->rand_seed * kMultiplier + kIncrement) % kModulus);
  if (pspush(ps_int(draw * kResultScale))) return 1;
  psc->rand_seed = draw;
  return 0;
}

// seed ->
int op_srand() {
  PSObject* seed;
  if (psopget1(kInteger, &seed, 0)) return 1;
  psc->rand_seed = seed->integer();
  return psopdec(1);
}

// -> seed
int op_rrand() { return pspush(ps_int(psc->rand_seed)); }

constexpr OperatorEntry kEntries[] = {
    {OP_ADD, combine_numbers<wrapping_add, std::plus<>>},
    {OP_SUB, combine_numbers<wrapping_subtract, std::minus<>>},
    {OP_MUL, combine_numbers<wrapping_multiply, std::multiplies<>>},
    {OP_DIV, op_div},
    {OP_IDIV, op_idiv},
    {OP_MOD, op_mod},
    {OP_NEG, op_neg},
    {OP_ABS, op_abs},
    {OP_CEILING, op_ceiling},
    {OP_FLOOR, op_floor},
    {OP_ROUND, op_round},
    {OP_TRUNCATE, op_truncate},
    {OP_SQRT, op_sqrt},
    {OP_EXP, op_exp},
    {OP_LN, op_ln},
    {OP_LOG, op_log},
    {OP_SIN, op_sin},
    {OP_COS, op_cos},
    {OP_ATAN, op_atan},
    {OP_BITSHIFT, op_bitshift},
    {OP_RAND, op_rand},
    {OP_SRAND, op_srand},
    {OP_RRAND, op_rrand},
};

}  // namespace

const OperatorFamily kArithmeticOperators = kEntries;
