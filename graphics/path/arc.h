// Arcs. The path has no kind for them, so they become curves of at most a quarter turn each, in user space.
#pragma once

#include <array>

#include "graphics/matrix.h"
#include "runtime/export.h"

// Two lines that meet. As a piece of an arc: its ends, and where their tangents meet.
struct Corner {
  Point start;
  Point corner;
  Point end;
};

struct Curve {
  Point start;
  std::array<Point, 3> points;  // the two control points and the end
};

enum class Turn { kAnticlockwise, kClockwise };

// Enough for a full circle.
using ArcCurves = std::array<Curve, 4>;

// The curves of `arc` or `arcn`, from angles in degrees. Answers how many there are, at least one.
int psarc2curve(Point centre, double radius, double from, double to, Turn turn, ArcCurves* curves);

// What the next function answers for lines that make no corner.
constexpr int kNoCorner = -1;

// The piece of `arct` that rounds a corner. Answers 0, kNoCorner, or 1 with `undefinedresult` for a negative radius.
int psarct2arc3(const Corner& lines, double radius, Corner* piece);

// The curve of one piece.
Curve psarc32curve(const Corner& piece);

// Both steps in one; answers as psarct2arc3 does.
VEK_EXPORT int psarct2curve(const Corner* lines, double radius, Curve* curve);
