/*
 * Builds, splices, copies and frees the linked contour lists of the polygon library, and tests
 * points against them. The handle on a list's head owns the whole chain, because its deleter
 * follows the next pointers. Code that relinks contours must therefore move ownership along with
 * the links.
 */
#include "graphics/polygon/contours.h"

#include <utility>

#include "base/allocation.h"
#include "base/poll.h"
#include "base/trap.h"

namespace {

// A zero-filled array.
template <class T>
T* plyCalloc(size_t count) {
  return static_cast<T*>(pMAlloc(count * sizeof(T)));
}

Contours clone_contours(const PLY_SIMPLEPOLYGON* list) {
  Contours copy;
  for (; list; list = list->next) {
    Contours contour = PLY_AllocSimplePolygon(list->count);
    for (const Vector point : list->used()) contour->append(point);
    // Each later contour goes in right behind the head, so A, B, C is copied as A, C, B.
    insert_contour(copy, std::move(contour));
  }
  return copy;
}

}  // namespace

void PLY_FreeSimplePolygon(PLY_SIMPLEPOLYGON* list) {
  while (list) {
    std::free(list->points);
    std::free(std::exchange(list, list->next));
  }
}

Contours PLY_AllocSimplePolygon(int32_t capacity) {
  Contours contour(plyCalloc<PLY_SIMPLEPOLYGON>(1));
  if (capacity > 0) {
    contour->points = plyCalloc<Vector>(capacity);
    contour->capacity = capacity;
  }
  return contour;
}

void insert_contour(Contours& list, Contours contour) {
  if (list) {
    // This overwrites the new contour's own link, so it must come as a single contour.
    contour->next = list->next;
    list->next = contour.release();
  } else {
    list = std::move(contour);
  }
}

Contours detach_first(Contours& list) {
  Contours first = std::move(list);
  list.reset(std::exchange(first->next, nullptr));
  return first;
}

PLY_SIMPLEPOLYGON* PLY_CloneSimplePolygon(const PLY_SIMPLEPOLYGON* list) {
  return trap_guard<PLY_SIMPLEPOLYGON*>(nullptr, [list] { return clone_contours(list).release(); });
}

bool plyPointInSimplePolygon(Vector point, const PLY_SIMPLEPOLYGON* list, const PlyBox* box) {
  if (box && !box->holds(point)) return false;
  int winding = 0;
  for (; list; list = list->next) {
    poll_bytes(list->used().size_bytes());
    for (int i = 1; i < list->count; ++i) winding += winding_share(point, {list->points[i - 1], list->points[i]});
  }
  // An odd negative sum leaves -1 here, so the test is against 0 rather than 1.
  return winding % 2 != 0;
}
