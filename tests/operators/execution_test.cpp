// The execution loop: lookups, errors, nested runs, time slices and cancellation.

#include <gtest/gtest.h>

#include "base/scope_exit.h"
#include "interp/execute.h"
#include "tests/support/postscript.h"

namespace {

// Runs a procedure from within C++.
std::string nested(const std::string& body) {
  return "[/Separation /Ink /DeviceGray {" + body + "}] setcolorspace currentgray ";
}

TEST(Execution, BuildsCompositesFromMarks) {
  expect_results({
      {"{ 1 { 2 } [ 3 ] } exec", "1 {2} [3]"},
      {"<< /a 1 /a 2 >> /a get", "2"},
      {"/x 5 def { //x } 0 get", "5"},
      {"<< /a >>", "error: rangecheck"},
      {"]", "error: unmatchedmark"},
      {"}", "error: syntaxerror"},
      {"{ 1 2", "error: syntaxerror"},
  });
}

TEST(Execution, BracketsTakenOutOfAProcedureAreDataUntilTheyRun) {
  expect_results({
      {"[ { 1 [ 2 ] 3 } aload pop ] length", "5"},
      {"[ { [ 2 ] } aload pop 5 ] cvx exec", "[2] 5"},
      {"mark { [ << } aload pop counttomark", "-mark- -mark- -mark- 2"},
      {"mark { [ } aload pop cleartomark count", "0"},
      {"{ << /a 1 >> } aload pop 4 array astore cvx exec /a get", "1"},
      {"{ [ } 0 get dup xcheck exch exec xcheck", "true false"},
  });
}

TEST(Execution, LookupsFollowEveryChange) {
  expect_results({
      {"/x 1 def x << /x 2 >> begin x end x", "1 2 1"},
      {"/x 1 def 1 dict begin x /x 2 def x currentdict /x undef x", "1 2 1"},
      {"/x 1 def x 99 dict dup begin 0 1 99 { dup def } for /x 2 def end x exch begin x end x", "1 1 2 1"},
      {"/x 1 def x 1 dict begin currentdict (x) 2 put x", "1 2"},
      {"/x 1 def 1 dict begin /x 2 def x /x systemdict /A get def x", "2 1"},
      {"/k (a) def k 1 def k 0 98 put a /b where", "1 false"},
      {"1 dict begin 0 1 32767 { dup def } for", "error: limitcheck"},
  });
}

TEST(Execution, NestedRunsCatchTheirOwnErrorsAndCanBeLeft) {
  expect_results({
      {nested("{ nosuchname } stopped { pop 0.5 } if"), "0.5"},
      {nested("nosuchname"), "error: undefined"},
      {nested("null cvx exec pop"), "1.0"},
      {"{" + nested("pop stop") + "(not reached) } stopped (after)", "true (after)"},
      {"{" + nested("pop exit") + "(not reached) } loop (after)", "(after)"},
      {nested("currentgray"), "error: limitcheck"},
  });
}

TEST(Execution, RecordsFatalEnds) {
  expect_results({
      {"errordict /undefined undef nosuchname", "Fatal error: handling PostScript error"},
      {"{ 65535 array pop } loop", "Fatal error: ran out of Virtual Memory"},
  });
}

TEST(Execution, ReleasesTheStreamsOfWhatHasRun) {
  expect_results({
      {"(currentfile) cvx exec status", "false"},
      {"{ (currentfile stop) cvx exec } stopped exch status", "true false"},
      {"(currentfile) 11 () /SubFileDecode filter cvx exec status", "false"},
  });
}

// A file that was closed, or that was run to its end, has nothing more to read: running it again is an error that
// the document can catch and go on from.
TEST(Execution, RefusesToRunAClosedFile) {
  const std::string closed = "(sysdict.dat) (r) file dup closefile cvx ";
  const std::string ended = "(2) 1 () /SubFileDecode filter cvx dup exec exch ";
  expect_results({
      {"{ " + closed + "exec } stopped $error /errorname get", "true /ioerror"},
      {"{ " + ended + "exec } stopped 4", "2 true 4"},
      {"{ (" + closed + "exec) cvx exec } stopped 4", "true 4"},
      {"errordict /ioerror { type (handled) } put " + closed + "exec 4", "filetype (handled) 4"},
      {closed + "exec", "error: ioerror"},
  });
}

TEST(Execution, IsTheSameUnderTheDebuggersHooks) {
  const ScopedValue on_names(psdb_nbrks, 1), on_definitions(psdb_ndefs, 1);
  expect_results({{"true errortrap /f { 1 2 add } def f { nosuchname } stopped", "3 true"}});
}

TEST(Execution, GoesOnWhereATimeSliceEnded) {
  expect_results({{"0 1 1 100 { add } for " + nested(""), "5050 1.0"}},
                 {.settings = [](PsContext& context) { context.time_slice = 3; }});
}

TEST(Execution, CountsEveryObjectOfAProcedureAgainstTheTimeSlice) {
  // Ten turns of ten more objects each: a hundred more objects, but only ten more tokens to read.
  const RunSetup sliced{.settings = [](PsContext& context) { context.time_slice = 1; }};
  const int fewer = run_postscript("/a 1 def 10 { clear } repeat", sliced).pauses;
  const int pushes = run_postscript("/a 1 def 10 { 1 2 3 4 5 6 7 8 9 10 clear } repeat", sliced).pauses;
  const int names = run_postscript("/a 1 def 10 { a a a a a a a a a a clear } repeat", sliced).pauses;
  EXPECT_GE(pushes - fewer, 50);
  EXPECT_GE(names - fewer, 50);
}

TEST(Execution, NothingSwallowsACancellation) {
  static int polls;
  const auto cancel_soon = [](PsContext& context) {
    polls = 0;
    context.poll_proc = [] { return ++polls > 100 ? 1 : 0; };
  };
  expect_results(
      {
          {"{ { { } loop } stopped pop } loop", "cancelled"},
          {"/a /a cvx def a", "cancelled"},
          {"{" + nested("{ { } loop } stopped") + "} stopped", "cancelled"},
      },
      {.settings = cancel_soon});
}

}  // namespace
