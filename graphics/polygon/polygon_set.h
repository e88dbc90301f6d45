// The polygon set turns closed outlines, which may cross and overlap in any way, into faces that do not overlap, each a
// polygon with holes.
//
// A set collects segments, is cleaned into a planar graph, has the graph's faces traced, and is then reduced to those
// that a fill rule or another set covers. Each face is judged by one sample point. The work grows with the square of
// the input, so it suits single fills and clips. Unless they say otherwise, the operations answer 0, or 1 for a set in
// the wrong state, which they leave as it is.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "base/counted.h"
#include "graphics/polygon/contours.h"

// A set of more segments cannot be cleaned. This bounds the memory that a few thousand crossing lines can claim.
constexpr size_t kMaxPlySegments = 1 << 17;

struct PLY_VERTEX {
  Vector position;
  int32_t references = 0;  // the segment ends at it; without any, the vertex is deleted and its place stays unused
};

struct PLY_SEGMENT {
  Edge edge;     // the positions of its vertices
  double angle;  // in radians
  int32_t start_vertex;
  int32_t end_vertex;
  int32_t weight;  // how often it was drawn from start to end, less how often the other way
  bool deleted = false;
  std::array<bool, 2> side_traced = {};  // left and right
};

// A segment as a contour passes along it.
struct PlyStep {
  int32_t segment;
  bool reversed;

  bool operator==(const PlyStep&) const = default;
};

struct PLY_POLYGON {
  std::vector<std::vector<PlyStep>> contours;  // the outer one, then the holes
  double area = 0;                             // within the outer contour; positive when that runs clockwise
  bool inverted = false;                       // not a face, but the outside of a connected group of segments
  bool inside = false;                         // of the other set, during a reduction
  PlyBox box = {};
  Vector sample = {};  // a point of the face
};

enum class PlyState { kCollecting, kCleaned, kPolygonsMade };

struct PLY {
  PlyState state = PlyState::kCollecting;
  bool islands_resolved = false;
  std::vector<PLY_VERTEX> vertices;
  std::vector<PLY_SEGMENT> segments;
  std::vector<PLY_POLYGON> polygons;
  // The vertices by column and row of a grid as fine as the tolerance, until the set is cleaned.
  std::multimap<std::array<int64_t, 2>, int32_t> vertex_grid;
};

// The destructor of sets.
inline void PLY_Delete(ObjHeader* object) { OBJ_Destroy<PLY>(object); }

// An empty set.
inline Ref<PLY> PLY_New() { return OBJ_New<PLY>(PLY_Delete); }

// A deep copy.
inline Ref<PLY> PLY_Clone(const PLY& set) { return OBJ_New<PLY>(PLY_Delete, set); }

// Adds the segments of a list's first contour and frees the list, unless it answers 1. Coordinates are held to the
// range of the device grid, and one that is no number counts as 0.
int PLY_AddLineSegment(PLY& set, Contours&& list);

// Makes the segments meet only at shared vertices, merges those that coincide and drops dangling chains. Also answers 1
// when the outlines are too intricate; the set is then of no further use.
int PLY_CleanLineSegments(PLY& set);

// Traces a polygon from each side of each segment. Also answers 1 when a trace does not close.
int PLY_CreateNewPolygons(PLY& set);

// Makes each group of segments a hole of the face that it lies in. Answers 1 when that was done before.
int PLY_ResolveIslands(PLY& set);

// Leaves only the faces.
int PLY_RemoveInvertedPolygons(PLY& set);

// Keeps the polygons that the set's own outlines cover.
int PLY_RemovePolygonsBasedOnRule(PLY& set, FillRule rule);

// Keeps the polygons that lie inside a polygon of the other set, whose edges must be among the set's own.
int PLY_RemovePolygonsFallingOutside(PLY& set, const PLY& other);

// Keeps those that lie inside none. Also answers 1 after a trap.
VEK_EXPORT int PLY_RemovePolygonsFallingInside(PLY* set, const PLY* other);

// The number of polygons; 1 while they are not made.
int PLY_NumberOfSimplePolygons(const PLY& set);

// The closed contours of a polygon: the outer one, then the holes, which run the other way round.
Contours plyPolygonToSimple(const PLY& set, const PLY_POLYGON& polygon);

// The same by index; none for a polygon that is not there.
Contours PLY_GetSimplePolygon(const PLY& set, int index);

// The box of a polygon, valid until the set changes; null for a polygon that is not there.
VEK_EXPORT const PlyBox* PLY_GetSimplePolygonBBox(const PLY* set, int index);
