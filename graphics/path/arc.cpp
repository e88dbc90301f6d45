/*
 * Turns arcs and rounded corners into curves by way of pieces, each held as its two ends and the
 * point where their tangents meet. An arc is walked from spoke to spoke, a quarter turn at a time
 * with the remainder last, while a rounded corner yields a single piece. Both end in psarc32curve,
 * which places the control points.
 */
#include "graphics/path/arc.h"

#include <cmath>

#include "graphics/path/geometry.h"
#include "interp/errors.h"

namespace {

constexpr double kQuarterTurn = 90;
constexpr double kHalfTurn = 180;
constexpr double kFullTurn = 360;

// How far a control point lies from its end of the piece towards the corner, whatever the piece's angle.
constexpr double kControlFactor = 0.55;

constexpr double kDegenerate = 1e-6;

// The angle that an arc covers, negative when clockwise, and at most a full turn.
double sweep_of(double from, double to, Turn turn) {
  const double full_turn = turn == Turn::kClockwise ? -kFullTurn : kFullTurn;
  // Rounding to float lets a turn that misses 360 by a tiny error count as full.
  const double sweep = static_cast<float>(to - from);
  if (std::abs(sweep) >= kFullTurn) return full_turn;
  // Opposite signs mean the angles run against the turn: anticlockwise from 350 to 10 gives -340,
  // hence 20. Equal angles stay at 0.
  return sweep * full_turn < 0 ? sweep + full_turn : sweep;
}

Point control_point(Vector end, Vector corner) { return (end + (corner - end) * kControlFactor).point(); }

}  // namespace

int psarc2curve(Point centre, double radius, double from, double to, Turn turn, ArcCurves* curves) {
  double sweep = sweep_of(from, to, turn);
  const double start_angle = std::fmod(radius < 0 ? from + kHalfTurn : from, kFullTurn);
  const auto spoke_at = [&](double degrees) { return unit_vector(degrees * kRadiansPerDegree) * std::abs(radius); };
  // Taken from the whole sweep, before the loop below uses it up.
  const Vector last_spoke = spoke_at(start_angle + sweep);
  Vector spoke = spoke_at(start_angle);
  int count = 0;
  const auto add_piece = [&](double tangent_length, Vector next_spoke) {
    const Vector start = spoke + centre;
    const Vector corner = start + spoke.turned_left() * tangent_length;
    (*curves)[count++] = psarc32curve({start.point(), corner.point(), (next_spoke + centre).point()});
    spoke = next_spoke;
  };
  const double direction = turn == Turn::kClockwise ? -1 : 1;
  // Exactly 90 is left for the last piece, so 360 makes three quarters and one more, which just
  // fills ArcCurves.
  for (; std::abs(sweep) > kQuarterTurn; sweep -= direction * kQuarterTurn) {
    add_piece(direction, spoke.turned_left() * direction);
  }
  // The tangent carries the sign of the sweep, so a clockwise corner falls on the other side.
  add_piece(std::tan(sweep / 2 * kRadiansPerDegree), last_spoke);
  return count;
}

int psarct2arc3(const Corner& lines, double radius, Corner* piece) {
  if (radius < 0) return fail(PSERR_UNDEFINEDRESULT);
  const Vector corner = lines.corner;
  const Vector back = Vector(lines.start) - corner;
  const Vector ahead = Vector(lines.end) - corner;
  // Their quotient is the cotangent of half the angle between the lines.
  const double sine = back.cross(ahead);
  const double versine = back.length() * ahead.length() - back.dot(ahead);
  // Covers lines that run straight on, double back or have no length; `piece` stays unwritten.
  if (std::abs(sine) < kDegenerate || std::abs(versine) < kDegenerate) return kNoCorner;
  const double distance = std::abs(radius * sine / versine);
  const auto tangent_point = [&](Vector line) { return (corner + line * distance / line.length()).point(); };
  *piece = {tangent_point(back), lines.corner, tangent_point(ahead)};
  return 0;
}

Curve psarc32curve(const Corner& piece) {
  return {piece.start, {control_point(piece.start, piece.corner), control_point(piece.end, piece.corner), piece.end}};
}

int psarct2curve(const Corner* lines, double radius, Curve* curve) {
  Corner piece;
  const int result = psarct2arc3(*lines, radius, &piece);
  if (result == 0) *curve = psarc32curve(piece);
  return result;
}
