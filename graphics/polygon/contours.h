// Contour lists, the form in which outlines enter and leave the polygon library. They are plain heap blocks, since they
// are also handed across the library's boundary.
#pragma once

#include <memory>
#include <span>

#include "graphics/polygon/intersection.h"
#include "runtime/export.h"

// One contour of a list. A closed one repeats its first point at the end.
struct PLY_SIMPLEPOLYGON {
  PLY_SIMPLEPOLYGON* next;
  int32_t count;
  int32_t capacity;
  Vector* points;

  std::span<const Vector> used() const { return {points, static_cast<size_t>(count)}; }
  // There must be room.
  void append(Vector point) { points[count++] = point; }
};

// Frees every contour of a list.
void PLY_FreeSimplePolygon(PLY_SIMPLEPOLYGON* list);

struct FreeContours {
  void operator()(PLY_SIMPLEPOLYGON* list) const { PLY_FreeSimplePolygon(list); }
};

using Contours = std::unique_ptr<PLY_SIMPLEPOLYGON, FreeContours>;

// A list of one empty contour with room for so many points.
Contours PLY_AllocSimplePolygon(int32_t capacity);

// Makes a contour the second of a list, or the first of an empty one.
void insert_contour(Contours& list, Contours contour);

// Takes the first contour off a list that has one.
Contours detach_first(Contours& list);

// A deep copy, in which the contours after the first come in reverse order. Null when memory runs out.
VEK_EXPORT PLY_SIMPLEPOLYGON* PLY_CloneSimplePolygon(const PLY_SIMPLEPOLYGON* list);

// Whether closed contours cover a point by the even-odd rule. A box around them, if given, saves work.
bool plyPointInSimplePolygon(Vector point, const PLY_SIMPLEPOLYGON* list, const PlyBox* box);
