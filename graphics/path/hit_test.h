// Whether a point or another path meets a path, in device space. Each test flattens the paths that it is given, which
// is all that can fail. Where a path stands for an area, its open subpaths count as closed.
#pragma once

#include "graphics/path/path.h"

// Whether a fill would cover the point.
int PATH_PointInside(Path& path, Point point, FillRule rule, bool* inside);

// Whether the point lies beside a segment, within half the current line width, which is not transformed.
int PATH_PointAlong(Path& path, Point point, bool* along);

// Whether a segment of `lines` has a piece inside `area`, by the even-odd rule.
int PATH_Intersecting(Path& area, Path& lines, bool* intersecting);
