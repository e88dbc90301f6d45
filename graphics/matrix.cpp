/*
 * Builds, inverts and combines matrices, and moves them in and out of six-element arrays.
 * Inverting, concatenating and transforming backwards all go through pstrans, where the choice of
 * position or distance decides whether a translation counts. When psitrans, psinvmtx or psar2mtx
 * fails, it returns nonzero and leaves its result untouched.
 */
#include "graphics/matrix.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/gstate.h"
#include "interp/array.h"
#include "runtime/numeric.h"

namespace {

constexpr float kPointsPerInch = 72;
constexpr int kMatrixSize = 6;

// The cosine in x and the sine in y.
Point direction_of(double degrees) {
  constexpr Point kQuarterTurns[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const int32_t quarters = saturate<int32_t>(degrees) / 90;
  // Only exact multiples of 90 pass. For -90, quarters is -1, and -1 & 3 is 3, which picks {0,
  // -1}; 45 gives 0 quarters and goes on to the cosine and sine.
  if (degrees == 90.0 * quarters) return kQuarterTurns[quarters & 3];
  const double radians = degrees * kRadiansPerDegree;
  return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

std::array<PSObject, kMatrixSize> objects_of(const PSMatrix& m) {
  return {ps_real(m.a), ps_real(m.b), ps_real(m.c), ps_real(m.d), ps_real(m.tx), ps_real(m.ty)};
}

}  // namespace

int psitrans(const PSMatrix& m, Point point, Point* result, Quantity quantity) {
  PSMatrix inverse;
  if (psinvmtx(m, &inverse)) return 1;
  *result = pstrans(inverse, point, quantity);
  return 0;
}

int psinvmtx(const PSMatrix& m, PSMatrix* inverse) {
  PSMatrix result;
  // Without skew each axis inverts alone, so scales of 1e-30 on both still invert, although their
  // product would underflow to a zero determinant.
  if (m.b == 0 && m.c == 0) {
    if (m.a == 0 || m.d == 0) return fail(PSERR_UNDEFINEDRESULT);
    result = {1 / m.a, 0, 0, 1 / m.d};
  } else {
    const float determinant = m.a * m.d - m.b * m.c;
    if (determinant == 0) return fail(PSERR_UNDEFINEDRESULT);
    result = {m.d / determinant, -m.b / determinant, -m.c / determinant, m.a / determinant};
  }
  // Undoes the translation after the inverted axes: a scale of 2 with tx 10 gives 0.5 and -5.
  const Point origin = Point{} - pstrans(result, {m.tx, m.ty}, Quantity::kDistance);
  *inverse = {result.a, result.b, result.c, result.d, origin.x, origin.y};
  return 0;
}

PSMatrix psconcat(const PSMatrix& first, const PSMatrix& second) {
  // Axes are directions, so the second matrix's translation must reach the origin alone.
  const Point x_axis = pstrans(second, {first.a, first.b}, Quantity::kDistance);
  const Point y_axis = pstrans(second, {first.c, first.d}, Quantity::kDistance);
  const Point origin = pstrans(second, {first.tx, first.ty});
  return {x_axis.x, x_axis.y, y_axis.x, y_axis.y, origin.x, origin.y};
}

PSMatrix psrotmtx(double degrees, const PSMatrix& m) {
  const auto [cosine, sine] = direction_of(degrees);
  return {cosine * m.a + sine * m.c,
          cosine * m.b + sine * m.d,
          cosine * m.c - sine * m.a,
          cosine * m.d - sine * m.b,
          m.tx,
          m.ty};
}

PSMatrix psmtxini() {
  const float scale = static_cast<float>(gxs->y_resolution) / kPointsPerInch;
  if (gxc->page_height == 0) return {scale, 0, 0, scale, 0, 0};
  // Flips y, so that user y 0 lands on device row page_height and larger y moves towards row 0.
  return {scale, 0, 0, -scale, 0, static_cast<float>(gxc->page_height)};
}

bool psismtx(const PSObject& object, bool allow_null) {
  if (object.type != PSTYPE_ARRAY || object.length != kMatrixSize) return false;
  const PSTypeMask allowed = allow_null ? kNumber | kNull : kNumber;
  return std::ranges::all_of(object.elements(),
                             [allowed](const PSObject& element) { return has_type(element, allowed); });
}

int psar2mtx(const PSObject& array, PSMatrix* m) {
  if (!psismtx(array)) return fail(PSERR_TYPECHECK);
  const auto at = [&array](int index) { return array.elements()[index].number(); };
  *m = {at(0), at(1), at(2), at(3), at(4), at(5)};
  return 0;
}

int psmtx2ar(const PSMatrix& m, const PSObject& array) {
  // Nulls pass because a new array holds them until it is filled.
  return psismtx(array, true) ? psaputin(array, 0, objects_of(m)) : fail(PSERR_RANGECHECK);
}

PSObject make_matrix_array(const PSMatrix& m) {
  PSObject array;
  make_array(&array, objects_of(m));
  return array;
}

float psdist(Point from, Point to) {
  const auto [x, y] = to - from;
  // Squared in double, since a difference of 1e20 would overflow a float.
  return static_cast<float>(std::sqrt(double{x} * x + double{y} * y));
}
