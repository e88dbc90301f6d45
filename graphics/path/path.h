// The path: points in device space, which pass through the CTM as they are added.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "base/budget.h"
#include "base/counted.h"
#include "graphics/device.h"

constexpr int kMaxAttachments = 64;

// More points than this are `limitcheck`, so that a document cannot take all of its host's memory.
constexpr int kMaxPathPoints = 1 << 22;

struct PathPoint {
  PathKind kind;
  Point position;
};

struct Box {
  Point low;
  Point high;
};

struct Path {
  ChargedVector<PathPoint> points;
  std::vector<PathAttachment> attachments;
  std::optional<Box> box;  // of `setbbox`, in device space
};

// Points truncated to whole device units, as the device records take them.
struct IntPath {
  std::vector<IntPoint> points;
  std::vector<PathKind> kinds;

  Outline outline() { return {points, kinds}; }
};

// Where the coordinates of a call lie.
enum class Space { kUser, kDevice };

// An empty path.
Ref<Path> PATH_New();

// The destructor of paths.
void PATH_Delete(ObjHeader* object);

// A deep copy.
Ref<Path> PATH_Clone(const Path& path);

// The number of points.
inline int PATH_Size(const Path& path) { return static_cast<int>(path.points.size()); }

// Removes the points, the attachments and the box.
void PATH_Clear(Path& path);

// Appends a point, which may be relative to the last one. A moveto replaces a moveto. Answers 0, or 1 with an error.
int PATH_AddPoint(Path& path, PathKind kind, Point point, Space space, bool relative = false);

// Appends the two control points and the end of a curve, given in user space: all three, or none.
int append_curve(Path& path, const std::array<Point, 3>& points);

// Appends points of the device grid, moved by an offset.
int append_outline(Path& path, const Outline& outline, Point offset = {});

// Whether append_outline would put the outline on an empty path point for point: it starts with a moveto, no moveto
// of it replaces the one before, and it stays within the limit.
bool places_point_for_point(const Outline& outline);

// Appends another path's points as they are, with copies of its attachments.
int append_path(Path& path, const Path& other);

// Reads the position of a point that exists; `undefinedresult` in user space under a singular CTM.
int PATH_GetPoint(const Path& path, int index, Point* point, Space space);

// Moves the current point to a device position.
int PATH_MoveCurPoint(Path& path, Point position);

// Binds data to a range of points, and takes it over. Answers false, without taking it, when the range is not the
// path's or there are too many.
bool PATH_Attach(Path& path, const PathAttachment& attachment);

// The attachment at an index, or null.
const PathAttachment* PATH_GetAttached(const Path& path, int index);

// The number of attachments.
inline int PATH_NAttached(const Path& path) { return static_cast<int>(path.attachments.size()); }

// `setbbox`, with a box in user space.
void PATH_SetBBox(Path& path, const Box& box);

// The extent of a box whose corners have passed through a matrix.
Box transform_box(const PSMatrix& m, const Box& box);

// `pathbbox`.
int PATH_GetBBox(const Path& path, Box* box, Space space);

// `closepath`.
void PATH_Close(Path& path);

// Closes every subpath.
void PATH_CloseSubpaths(Path& path);

// `reversepath`.
void PATH_Reverse(Path& path);

// Removes linetos that lie within the tolerance of the one before.
void PATH_WeedPoints(Path& path, float tolerance);

// Replaces curves by lines, within the current flatness.
int PATH_Flatten(Path& path);

// Flattens and weeds a path, for the code that works on straight segments.
int reduce_to_lines(Path& path);

// The same, and closes its subpaths.
int reduce_to_polygons(Path& path);

// Keeps the attachments on their points after so many were inserted at an index or, if negative, removed there.
void PATH_AdjustAttached(Path& path, int index, int added);

// The integer copy of a range of points; a count below 1 means up to the end.
IntPath PATH_ReturnIntPath(const Path& path, int first = 0, int count = 0);

// The integer copy of all points, made in room that the copy already has.
void copy_int_path(const Path& path, IntPath& copy);

// The integer points of the path that append_outline would make of such an outline on an empty path, without the path,
// made in the first of `room`, which grows to hold them and keeps whatever lies beyond them. Answers those points with
// the outline's own kinds, which are those that the path would have.
Outline place_int_points(const Outline& outline, Point offset, std::vector<IntPoint>& room);

// Gives back the storage of an integer copy before its scope ends.
inline void PATH_FreeIntPath(IntPath& copy) { copy = {}; }
