// The writer device's lines, areas and clips. Each of these needs an open picture.
#pragma once

#include <vek/writer.h>

#include "filter/writer_range.h"
#include "graphics/device.h"

// A colour as the writer takes it.
TobzColor psdv_color(const DevColor& color);

// Sends an outline as runs of lines and of curves. A stroke's `points_of_fill` is its line's field of that name.
void psdv_pathout(const Outline& outline, PathUse use, uint64_t points_of_fill = 0);

// Sends points that have been brought within the writer's range. Answers false, having sent nothing, when one lies
// outside it after all.
[[nodiscard]] bool send_converted(std::span<const IntPoint> points, std::span<const PathKind> kinds, PathUse use);

void send_polyline(const PolyLine& line);
void send_polygon(const FillPolygon& polygon);

// Replaces the writer's clip.
void send_clip(const ClipRequest& clip);
