// Matrices and points. Every coordinate that the interpreter keeps is in device space, in single precision.
#pragma once

#include "interp/object.h"

// For rotations and arcs. Pi has ten digits here.
constexpr double kRadiansPerDegree = 3.141592654 / 180;

struct Point {
  float x = 0;
  float y = 0;

  bool operator==(const Point&) const = default;
  Point operator+(Point other) const { return {x + other.x, y + other.y}; }
  Point operator-(Point other) const { return {x - other.x, y - other.y}; }
  Point operator*(float factor) const { return {x * factor, y * factor}; }
};

// x' = a x + c y + tx, y' = b x + d y + ty. The identity by default.
struct PSMatrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  bool operator==(const PSMatrix&) const = default;
  PSMatrix without_translation() const { return {a, b, c, d, 0, 0}; }
};

// A position moves with the matrix's translation, a distance does not.
enum class Quantity { kPosition, kDistance };

// Transforms a point.
inline Point pstrans(const PSMatrix& m, Point point, Quantity quantity = Quantity::kPosition) {
  Point result{m.a * point.x, m.d * point.y};
  if (m.c != 0) result.x += m.c * point.y;
  if (m.b != 0) result.y += m.b * point.x;
  return quantity == Quantity::kDistance ? result : result + Point{m.tx, m.ty};
}

// Transforms a point backwards; `undefinedresult` when the matrix is singular.
int psitrans(const PSMatrix& m, Point point, Point* result, Quantity quantity = Quantity::kPosition);

// Inverts a matrix; `undefinedresult` when it is singular.
int psinvmtx(const PSMatrix& m, PSMatrix* inverse);

// The matrix that applies `first` and then `second`.
PSMatrix psconcat(const PSMatrix& first, const PSMatrix& second);

// The matrix that rotates and then applies `m`. Quarter turns are exact.
PSMatrix psrotmtx(double degrees, const PSMatrix& m);

// The device's default matrix.
PSMatrix psmtxini();

// Whether an object is an array of six numbers, or with `allow_null` of six numbers and nulls.
bool psismtx(const PSObject& object, bool allow_null = false);

// Reads a matrix from an array; `typecheck` when it is none.
int psar2mtx(const PSObject& array, PSMatrix* m);

// Stores a matrix into an array; `rangecheck` when that cannot take one.
int psmtx2ar(const PSMatrix& m, const PSObject& array);

// A new array that holds a matrix.
PSObject make_matrix_array(const PSMatrix& m);

// The distance between two points.
float psdist(Point from, Point to);
