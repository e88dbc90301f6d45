// Operators for matrices and the current transformation.

#include <cmath>

#include "graphics/gstate.h"
#include "interp/stacks.h"
#include "operators/operator_table.h"
#include "operators/results.h"

namespace {

// Pi taken as 3.141592654, divided by 180.
constexpr double kMatrixRadiansPerDegree = 0.017453292522222223;

// The font's device transform follows the CTM.
int set_ctm(const PSMatrix& ctm, int operands) {
  // Callers work out the whole matrix first, so a failed fetch or inversion leaves the CTM and the
  // operands untouched.
  gxs->ctm = ctm;
  return psopdec(operands) || reselect_font();
}

int fetch_matrix(PSMatrix* matrix, int depth) {
  PSObject* array;
  return psopget1(kArray, &array, depth) || psar2mtx(*array, matrix);
}

// Stores a result into the array on top, which replaces all the operands.
int answer_matrix(const PSMatrix& matrix, int operands) {
  // The result goes into the elements of the program's own array, and that same array is pushed
  // back, so no new one is made.
  PSObject* array;
  return psopget1(kArray, &array, 0) || psmtx2ar(matrix, *array) || replace_operands(operands, *array);
}

// Fetches the numbers of an operator that takes an optional matrix above them, and says whether that is there.
int psmtxget(std::span<float> numbers, bool* has_matrix) {
  *has_matrix = psc->opstack.count > 0 && psc->opstack.top().type == PSTYPE_ARRAY;
  // With a matrix on top the numbers start one entry deeper. Only its type has been looked at
  // here; whether it can hold a matrix is found out when it is read or written.
  return fetch_numbers(numbers, *has_matrix ? 1 : 0);
}

// -> identity
int op_matrix() { return pspush(make_matrix_array({})); }

// array -> array
int op_identmatrix() { return answer_matrix({}, 1); }
int op_defaultmatrix() { return answer_matrix(psmtxini(), 1); }
int op_currentmatrix() { return answer_matrix(gxs->ctm, 1); }

// matrix ->
int op_setmatrix() {
  PSMatrix matrix;
  return fetch_matrix(&matrix, 0) || set_ctm(matrix, 1);
}

// ->
int op_initmatrix() { return set_ctm(psmtxini(), 0); }

// matrix ->
int op_concat() {
  PSMatrix matrix;
  // The operand is the left factor: points pass through it first and then through the old CTM.
  // op_translate and op_scale keep the same order.
  return fetch_matrix(&matrix, 0) || set_ctm(psconcat(matrix, gxs->ctm), 1);
}

// first second product -> product
int op_concatmatrix() {
  PSMatrix first, second;
  // Both factors are copied out before the product is stored, so the product array may be one of
  // them.
  return fetch_matrix(&second, 1) || fetch_matrix(&first, 2) || answer_matrix(psconcat(first, second), 3);
}

// matrix inverse -> inverse
int op_invertmatrix() {
  PSMatrix matrix, inverse;
  // When the inversion fails, the result array has not been written yet.
  return fetch_matrix(&matrix, 1) || psinvmtx(matrix, &inverse) || answer_matrix(inverse, 2);
}

// tx ty [matrix] -> [matrix]
int op_translate() {
  float by[2];
  bool has_matrix;
  if (psmtxget(by, &has_matrix)) return 1;
  const PSMatrix translation{1, 0, 0, 1, by[0], by[1]};
  // With a matrix operand the CTM is neither read nor changed; the array simply receives the
  // translation.
  return has_matrix ? answer_matrix(translation, 3) : set_ctm(psconcat(translation, gxs->ctm), 2);
}

// sx sy [matrix] -> [matrix]
int op_scale() {
  float by[2];
  bool has_matrix;
  if (psmtxget(by, &has_matrix)) return 1;
  const PSMatrix scaling{by[0], 0, 0, by[1], 0, 0};
  return has_matrix ? answer_matrix(scaling, 3) : set_ctm(psconcat(scaling, gxs->ctm), 2);
}

// degrees [matrix] -> [matrix]
int op_rotate() {
  float degrees;
  bool has_matrix;
  if (psmtxget({&degrees, 1}, &has_matrix)) return 1;
  if (!has_matrix) return set_ctm(psrotmtx(degrees, gxs->ctm), 1);
  const auto cosine = static_cast<float>(std::cos(degrees * kMatrixRadiansPerDegree));
  const auto sine = static_cast<float>(std::sin(degrees * kMatrixRadiansPerDegree));
  // For 0 degrees `0 - sine` gives plain zero, where `-sine` would give negative zero. For 90
  // degrees the cosine is about -2e-10, not exactly 0.
  return answer_matrix({cosine, sine, 0 - sine, cosine, 0, 0}, 2);
}

// x y [matrix] -> x' y'
template <bool inverse, Quantity quantity>
int pstransform() {
  float given[2];
  bool has_matrix;
  // The CTM serves unless a matrix operand overwrites this copy. Under a CTM that scales by 2 and
  // moves by 10, the point 1 1 becomes 12 12 as a position but 2 2 as a distance.
  PSMatrix matrix = gxs->ctm;
  if (psmtxget(given, &has_matrix) || (has_matrix && fetch_matrix(&matrix, 0))) return 1;
  if (inverse && psinvmtx(matrix, &matrix)) return 1;
  const Point result = pstrans(matrix, {given[0], given[1]}, quantity);
  return replace_operands(has_matrix ? 3 : 2, {ps_real(result.x), ps_real(result.y)});
}

constexpr OperatorEntry kEntries[] = {
    {OP_MATRIX, op_matrix},
    {OP_IDENTMATRIX, op_identmatrix},
    {OP_DEFAULTMATRIX, op_defaultmatrix},
    {OP_CURRENTMATRIX, op_currentmatrix},
    {OP_SETMATRIX, op_setmatrix},
    {OP_INITMATRIX, op_initmatrix},
    {OP_CONCAT, op_concat},
    {OP_CONCATMATRIX, op_concatmatrix},
    {OP_INVERTMATRIX, op_invertmatrix},
    {OP_TRANSLATE, op_translate},
    {OP_SCALE, op_scale},
    {OP_ROTATE, op_rotate},
    {OP_TRANSFORM, pstransform<false, Quantity::kPosition>},
    {OP_ITRANSFORM, pstransform<true, Quantity::kPosition>},
    {OP_DTRANSFORM, pstransform<false, Quantity::kDistance>},
    {OP_IDTRANSFORM, pstransform<true, Quantity::kDistance>},
};

}  // namespace

// The span only refers to kEntries, which lasts as long as the program.
const OperatorFamily kMatrixOperators = kEntries;
