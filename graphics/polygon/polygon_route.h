// The polygon-library route: where the device lacks a fill rule or cannot take the clip, a fill is resolved into pieces
// that need neither. It is a setting of the context. Whatever the library cannot resolve yields no set, and is left to
// scan lines.
#pragma once

#include "graphics/gstate.h"
#include "graphics/polygon/polygon_set.h"

// Whether the settings send a polygon by this route.
bool takes_polygon_route(const FillPolygon& polygon);

// The faces that a flat path covers.
Ref<PLY> pspath2ply(const Path& path, FillRule rule);

// The faces that a flat polygon covers; none without points.
Ref<PLY> psplymake(const FillPolygon& polygon);

// The faces that both sets cover; none when either is missing.
Ref<PLY> common_faces(const Ref<PLY>& first, const Ref<PLY>& second);

// Narrows the polygon set of a clip to a flat path, before that becomes its next level.
void psclipply(Clip& clip, const Path& path, FillRule rule);

// Sends each face of a set to the device.
int psplyemit(const DevColor& color, const PLY& set);
