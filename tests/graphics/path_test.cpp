/*
 * Checks how paths are built, bounded, flattened, placed and hit-tested. Much of this shows in the
 * marks or printed results, but attachments, flattened points and placed outlines need the path
 * itself. For those, run_with_hook runs C++ checks inside the device call that erasepage makes,
 * while gxs still holds the program's graphics state. Points are stored in device space as they
 * are added and become integers when they are sent.
 */
#include "graphics/gstate.h"
#include "graphics/path/arc.h"
#include "graphics/path/geometry.h"
#include "tests/graphics/marks.h"

namespace {

// Runs a program, and `action` whenever that says `erasepage`.
void run_with_hook(const std::string& program, const std::function<void()>& action) {
  // The count guards against a program that never reaches erasepage, whose checks would otherwise
  // pass without having run.
  int calls = 0;
  const auto device = [&](int code, void*) {
    if (code == DEV_PAGE && ++calls) action();
    return std::nullopt;
  };
  EXPECT_EQ(run_postscript(kShorthand + program, {.device = device}).text, "");
  EXPECT_GT(calls, 0);
}

TEST(Paths, KeepTheirPointsInDeviceSpace) {
  // A later scale moves no stored point but applies to relative ones: after 2 2 scale, 5 0 rlineto
  // adds ten units. Integers are cut towards zero, so 1.9 -1.9 becomes 1,-1, and huge values stop
  // at the 32-bit bounds.
  expect_marks({
      {"1 1 M 2 2 M 3 3 rmoveto 9 9 L stroke", {"line 1 M5,5 L9,9"}},
      {"10 10 M 2 2 scale 0 setlinewidth 5 0 rlineto 1 1 2 2 3 0 rcurveto stroke",
       {"line 1 M10,10 L20,10 C22,12 C24,14 C26,10"}},
      {"0 0 M closepath 5 0 L 5 5 L closepath closepath stroke", {"line 1 M0,0 L5,0 L5,5 L0,0"}},
      {"0 0 M 1 1 L 2 2 3 3 4 4 curveto 7 7 M 8 8 L reversepath stroke", {"line 1 M4,4 C3,3 C2,2 C1,1 L0,0 M8,8 L7,7"}},
      {"0 0 M gsave 5 5 L grestore 1.9 -1.9 L stroke", {"line 1 M0,0 L1,-1"}},
      {"5 5 M 1e30 dup mul dup sub 7 L stroke", {"line 1 M5,5 L0,7"}},
      {"1e30 -1e30 M 1e30 1e30 scale 0 setlinewidth -1e30 0 L stroke",
       {"line 1 M2147483647,-2147483648 L-2147483648,0"}},
  });
}

TEST(Paths, AnswerQuestionsAndCheckTheirOperands) {
  // A trailing moveto does not widen the bounding box unless the path has nothing else. After a
  // rotation by 90 the stored point 10,20 reads as 20,-10. The 70000 segments go past a 16-bit
  // count.
  expect_results({
      {"0 0 moveto 9 0 lineto currentpoint round exch round exch", "9.0 0.0"},
      {"1 1 rlineto", "error: nocurrentpoint"},
      {"1 1 rmoveto", "error: nocurrentpoint"},
      {"1 2 3 4 5 6 rcurveto", "error: nocurrentpoint"},
      {"pathbbox", "error: nocurrentpoint"},
      {"{ 1 2 lineto } stopped", "1 2 true"},
      {"1 (a) moveto", "error: typecheck"},
      {"0 0 moveto 0 0 scale currentpoint", "error: undefinedresult"},
      {kShorthand + "0 0 M 10 10 L 50 50 M pathbbox", "0.0 0.0 10.0 10.0"},
      {kShorthand + "5 5 M pathbbox", "5.0 5.0 5.0 5.0"},
      {kShorthand + "1 2 M 10 20 L 90 rotate pathbbox", "2.0 -10.0 20.0 -1.0"},
      {kShorthand + "0 0 M 70000 { 1 0 rlineto } repeat currentpoint", "70000.0 0.0"},
  });
}

TEST(Paths, StayInsideTheirBox) {
  const std::string boxed = kShorthand + "0 0 10 10 setbbox 1 1 M ";
  // A second setbbox widens the first, and newpath drops both. A refused curve adds none of its
  // points, not even those inside the box, so the current point stays 1 1.
  expect_results({
      {boxed + "11 5 L", "error: rangecheck"},
      {boxed + "5 5 20 20 setbbox 11 5 L pathbbox", "0.0 0.0 20.0 20.0"},
      {boxed + "newpath 0 0 M 11 5 L", ""},
      {boxed + "{ 2 2 3 3 11 11 curveto } stopped clear currentpoint", "1.0 1.0"},
      {boxed + "{ 11 11 M } stopped clear currentpoint", "1.0 1.0"},
      {"5 0 4 9 setbbox", "error: rangecheck"},
  });
}

TEST(Paths, KeepAttachmentsOnTheirPoints) {
  const auto attach = [] {
    const auto free_data = [](void* data) { delete static_cast<int*>(data); };
    const auto clone_data = [](const void* data, void** copy) {
      *copy = new int(*static_cast<const int*>(data));
      return 0;
    };
    Path& path = gxs->path.edit();
    // The path has eight points, so a range of nine from point 4 is refused.
    EXPECT_FALSE(PATH_Attach(path, {4, 9, nullptr, free_data, clone_data}));
    EXPECT_TRUE(PATH_Attach(path, {0, 4, new int(1), free_data, clone_data}));
    EXPECT_TRUE(PATH_Attach(path, {4, 4, new int(2), free_data, clone_data}));
    // The clone gets its own integers through clone_data, so each path can free what it holds.
    const Ref<Path> copy = PATH_Clone(path);
    ASSERT_EQ(reduce_to_polygons(*copy), 0);
    const PathAttachment curve = *PATH_GetAttached(*copy, 0), lines = *PATH_GetAttached(*copy, 1);
    EXPECT_EQ(PATH_GetAttached(*copy, 2), nullptr);
    EXPECT_GT(curve.count, 5);
    // Flattening turns the four points of the curve into more, and the range behind them has to
    // move up by as much.
    EXPECT_EQ(lines.first, curve.count);
    EXPECT_EQ(lines.count, 4);
    // The count of 99 is cut at the end of the path, the repeated 210,0 is dropped and the start
    // is added to close the outline.
    EXPECT_EQ(PATH_ReturnIntPath(*copy, lines.first, 99).points,
              (std::vector<IntPoint>{{200, 0}, {210, 0}, {210, 9}, {200, 0}}));

    // They follow the path into a later level of the clip.
    ASSERT_EQ(append_path(*copy, path), 0);
    // The copy held curve.count + 4 points, and the second range starts four points into what was
    // appended.
    EXPECT_EQ(PATH_GetAttached(*copy, 3)->first, curve.count + 8);
    EXPECT_EQ(*static_cast<int*>(PATH_GetAttached(*copy, 3)->data), 2);
  };
  run_with_hook("0 0 M 0 99 99 99 99 0 curveto 200 0 M 210 0 L 210 0 L 210 9 L erasepage", attach);
}

// The integer points of a placed outline, made without its path, are those of the path that it makes: in single
// precision, truncated towards zero, and held at the 32-bit bounds. The counts leave each remainder of four and of two
// to the ends of the loops.
TEST(Paths, PlaceOutlinesAsTheirPathsWouldBe) {
  const auto compare = [] {
    // 16777217 is the first positive integer that single precision can't hold, so a sum made in
    // integers or in double would differ here.
    std::vector<IntPoint> points{{0, 0},
                                 {-3, 7},
                                 {16777217, -16777217},
                                 {2147483647, -2147483647},
                                 {-1, 1},
                                 {5, -2147483647 - 1},
                                 {-16777217, 16777217},
                                 {2, 3},
                                 {7, -7},
                                 {100, 200},
                                 {-2147483647, 2147483647},
                                 {1, -1},
                                 {33, 44},
                                 {-5, 6}};
    std::vector<PathKind> kinds(points.size(), PATH_CURVETO);
    kinds[0] = PATH_MOVETO;
    kinds[1] = PATH_LINETO;
    for (const size_t count : {2, 4, 5, 6, 7, 8, 12, 13, 14}) {
      const Outline outline{std::span(points).first(count), std::span(kinds).first(count)};
      for (const Point offset : {Point{0.5f, -0.5f}, Point{-2.75f, 3.25f}, Point{1e9f, -1e9f}, Point{3e9f, -3e9f},
                                 Point{-0.25f, 0.25f}, Point{2147483520.0f, -2147483904.0f}}) {
        const Ref<Path> path = PATH_New();
        ASSERT_EQ(append_outline(*path, outline, offset), 0);
        IntPath made;
        copy_int_path(*path, made);
        // The room keeps what lies beyond the points placed into it.
        std::vector<IntPoint> room(count + 2, IntPoint{-9, 9});
        const Outline placed = place_int_points(outline, offset, room);
        EXPECT_EQ(std::vector(placed.points.begin(), placed.points.end()), made.points) << count << " " << offset.x;
        EXPECT_EQ(std::vector(placed.kinds.begin(), placed.kinds.end()), made.kinds);
        EXPECT_EQ(placed.points.data(), room.data());
        EXPECT_THAT(std::span(room).last(2), testing::Each(IntPoint{-9, 9}));
        // Too small a room is enlarged to fit; a sufficient one, as above, keeps its storage.
        std::vector<IntPoint> small(1);
        EXPECT_EQ(place_int_points(outline, offset, small).points.size(), count);
        EXPECT_EQ(small, made.points);
      }
    }
  };
  run_with_hook("erasepage", compare);
}

double distance_from(const Path& path, Vector point) {
  double least = 1e9;
  for (int i = 1; i < PATH_Size(path); ++i) {
    const Vector from = path.points[i - 1].position, along = Vector(path.points[i].position) - from;
    // The clamp keeps the nearest point on the segment, as the infinite line could seem closer.
    const double share = std::clamp(along.dot(point - from) / along.dot(along), 0.0, 1.0);
    least = std::min(least, (from + along * share - point).length());
  }
  return least;
}

TEST(Flattening, KeepsTheWholeCurveWithinTheFlatness) {
  const std::array<Vector, 3> curves[] = {
      {{{100, 300}, {200, -300}, {300, 0}}},  // an S, whose middle is on the chord
      {{{900, 0}, {-800, 0}, {100, 0}}},      // overshoots both ends of its chord
      {{{4000, 4000}, {-4000, 4000}, {0, 0}}},
  };
  for (const auto& curve : curves) {
    std::string program = "0.5 setflat 0 0 M ";
    for (const Vector point : curve) program += std::to_string(point.x) + " " + std::to_string(point.y) + " ";
    run_with_hook(program + "curveto flattenpath erasepage", [&] {
      for (double t = 0; t <= 1; t += 1.0 / 512) {
        // The curve starts at 0,0, so the term for the start point vanishes from the cubic. The
        // step of 1/512 is exact in binary, so t reaches 1.
        const Vector point = (curve[0] * (1 - t) + curve[1] * t) * (3 * t * (1 - t)) + curve[2] * (t * t * t);
        ASSERT_LE(distance_from(*gxs->path, point), 0.501) << program << "at " << t;
      }
    });
  }
}

TEST(Flattening, MakesFromOneTo499Lines) {
  // Controls on the chord and between its ends need one line; the huge curve stops at the upper
  // limit.
  expect_marks({{"0 0 M 0 0 90 1 90 0 curveto flattenpath stroke", {"line 1 M0,0 L90,0"}}});
  run_with_hook("0 0 M 0 1e8 1e8 1e8 1e8 0 curveto flattenpath erasepage",
                [] { EXPECT_EQ(PATH_Size(*gxs->path), 1 + 499); });
}

TEST(Arcs, SweepFromTheAnglesAsGiven) {
  const std::string first_quarter = "line 1 M300,200 C300,255 C255,300 C200,300";
  const std::string three_clockwise =
      "line 1 M300,200 C300,145 C255,100 C200,100 C145,100 C100,145 C100,200 C100,255 C145,300 C200,300";
  const std::string at = "200 200 100 ";
  // For arc the end angle is raised by full turns until it is not below the start: 0 to -270
  // becomes 0 to 90. A negative radius turns the arc by 180 degrees. For arcn, 0 to 720 comes to
  // one full turn. An empty sweep still adds a curve, with its points together.
  expect_marks({
      {at + "0 90 arc stroke", {first_quarter}},
      {at + "360 450 arc stroke", {first_quarter}},
      {at + "0 -270 arc stroke", {first_quarter}},
      {"200 200 -100 180 270 arc stroke", {first_quarter}},
      {at + "0 90 arcn stroke", {three_clockwise}},
      {at + "-360 -630 arcn stroke", {three_clockwise}},
      {at + "0 720 arcn stroke", {three_clockwise + " C255,300 C300,255 C300,200"}},
      {"0 0 M " + at + "90 90 arc stroke", {"line 1 M0,0 L200,300 C200,300 C200,300 C200,300"}},
  });
}

TEST(Arcs, RoundCorners) {
  // The tangent points lie one radius from the corner, at 100,0 and 200,100, and the controls
  // about 0.55 of the radius further on. On a straight line both tangent points fall on the corner
  // itself.
  expect_marks({{"0 0 M 200 0 200 200 100 arct stroke", {"line 1 M0,0 L100,0 C155,0 C200,45 C200,100"}}});
  expect_results({
      {kShorthand + "0 0 M 20 0 20 20 5 arcto", "15.0 0.0 20.0 5.0"},
      {kShorthand + "0 0 M 10 0 20 0 5 arcto currentpoint", "10.0 0.0 10.0 0.0 10.0 0.0"},
      {"0 0 moveto 9 0 9 9 -1 arct", "error: undefinedresult"},
      {"9 0 9 9 1 arct", "error: nocurrentpoint"},
  });
  const Corner lines{{0, 0}, {200, 0}, {200, 200}};
  Curve curve;
  ASSERT_EQ(psarct2curve(&lines, 100, &curve), 0);
  EXPECT_EQ(curve.points[1], (Point{200, 45}));
}

TEST(EncodedUserPaths, RunTheirOpcodes) {
  expect_marks({
      {"[[0 0 10 10 0 0 10 0 10 10] <0b 00 01 22 03 0a>] uappendencoded stroke", {"line 1 M0,0 L10,0 L10,10 L0,0"}},
      {"[<95200004 0001 0002 0003 0004> <01 04>] uappendencoded stroke", {"line 1 M1,2 L4,6"}},
  });
  // In the second case 2 counts the operand, put back after the failure, and the true from
  // stopped.
  expect_results({
      {"[[0 0 1] <01 03>] uappendencoded", "error: rangecheck"},
      {"[[0 0 1] <01 03>] { uappendencoded } stopped count exch pop exch pop", "2"},
      {"[[] <0c>] uappendencoded", "error: typecheck"},
      {"[(text) <01>] uappendencoded", "error: typecheck"},
      {"[[]] uappendencoded", "error: typecheck"},
  });
}

TEST(HitTests, FollowTheRuleAndCloseOpenSubpaths) {
  const std::string open = kShorthand + "0 0 M 100 0 L 0 100 L ";
  const std::string nested = kShorthand + "0 0 90 Box 30 30 30 Box ";
  // At width 4 a point is hit within 2 units: 51 51 is 1.4 from the slanted side. The stroke has
  // no closing side and no cap, so -1 0 misses, but filling and intersectingpaths do close the
  // outline. The latter compares the current path with the one stored by gsave, and fails when
  // none is stored.
  expect_results({
      {open + "20 30 xyinfill -20 30 xyinfill 70 70 xyinfill currentpoint", "true false false 0.0 100.0"},
      {nested + "45 45 xyinfill 45 45 xyineofill 10 10 xyineofill", "true false true"},
      {open + "4 setlinewidth 50 2 xyinstroke 50 3 xyinstroke 51 51 xyinstroke -1 0 xyinstroke",
       "true false true false"},
      {"1 1 xyinfill 1 1 xyinstroke", "false false"},
      {open + "gsave newpath -9 20 M 9 25 L intersectingpaths newpath 90 90 M 99 70 L intersectingpaths", "true false"},
      {"intersectingpaths", "error: unregistered"},
  });
}

}  // namespace
