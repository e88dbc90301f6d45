#include <gtest/gtest.h>

#include "tests/support/postscript.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(Conditionals, RunOnlyProcedures) {
  expect_results({
      {"true {1} if false {2} if true {3} {4} ifelse false {5} {6} ifelse", "1 3 6"},
      {"1 2 /add load exec (3 4) cvx exec null exec", "3 3 4 null"},
      {"true [1] if", "error: typecheck"},
      {"1 {1} if", "error: typecheck"},
      {"true 1 {2} ifelse", "error: typecheck"},
      {"{1} if", "error: stackunderflow"},
  });
}

TEST(For, CountsInTheTypeOfItsStartAndStep) {
  expect_results({
      {"1 1 0 {} for", ""},
      {"0 1 2 {} for 1 -1 0 {} for", "0 1 2 1 0"},
      {"0 0.5 1 {} for 1.0 1 2 {} for", "0.0 0.5 1.0 1.0 2.0"},
      {"0 1 1.5 {} for", "0 1"},
      {"0 1 2 {pop countexecstack} for {countexecstack} exec sub 3 1 roll pop pop", "5"},
      {"0 1 (2) {} for", "error: typecheck"},
  });
}

TEST(For, ComparesIntegersExactlyAndNeverWraps) {
  expect_results({
      {"16777215 1 16777216 {} for", "16777215 16777216"},
      {"16777217 -1 16777217 {} for", "16777217"},
      {"2147483646 1 2147483647 {} for", "2147483646 2147483647"},
      {"-2147483647 -1 -2147483648 {} for", "-2147483647 -2147483648"},
  });
}

TEST(Loops, VisitEveryMember) {
  expect_results({
      {"3 {7} repeat 0 {8} repeat", "7 7 7"},
      {"-1 {} repeat", "error: rangecheck"},
      {"[1 {2}] {} forall (a\\377) {} forall [] {1} forall", "1 {2} 97 255"},
      {"<< /b 2 /a 1 >> {} forall", "/a 1 /b 2"},
      {"/d << /a 1 /b 2 /c 3 >> def d {pop dup d exch undef} forall", "/a /c"},
      {"1 {} forall", "error: typecheck"},
  });
}

TEST(Exit, LeavesTheInnermostLoopAndNothingMore) {
  expect_results({
      {"{{exit} loop 1} exec", "1"},
      {"2 {5 1 9 {exit} for [6 7] {exit} forall 3 {8 {exit} exec 9} repeat} repeat", "5 6 8 5 6 8"},
      {"{{exit} stopped exit} loop $error /errorname get", "true /invalidexit"},
      {"{(exit) cvx exec} loop", "error: invalidexit"},
      {"exit", "error: invalidexit"},
  });
}

TEST(Stop, ReturnsToTheInnermostStopped) {
  expect_results({
      {"{stop} stopped {} stopped 3 stopped", "true false 3 false"},
      {"{{1 {2 stop 3} loop} stopped 4} stopped", "1 2 true 4 false"},
      {"1 quit 2", "1"},
  });
}

TEST(StopAndExit, AreFatalWithNothingAroundThem) {
  const ScratchFolder scratch;
  const std::string prefix = scratch.path() + "/";
  const RunSetup own_prolog{.settings = [&](PsContext& context) { context.search_path = prefix.c_str(); }};
  for (const std::string word : {"stop", "exit"}) {
    write_file("system.ps", "{currentfile closefile " + word + " nosuchname} exec");
    expect_results({{"", "Fatal error: " + word}}, own_prolog);
  }
}

TEST(Loops, SurviveAHandlerThatReturns) {
  const RunSetup small_stack{.settings = [](PsContext& context) { context.opstack_size = 600; }};
  expect_results({{"errordict /stackoverflow {clear} put 0 1 700 {} for clear 1", "1"}}, small_stack);
}

TEST(ExecStack, HandsOutNothingThatTheLoopTrusts) {
  // The top of the stack within the body: the state, the continuation, the body's index and the body.
  const std::string top_seven = "0 1 0 {pop 99 array execstack} for dup length 7 sub 7 getinterval ";
  expect_results({
      {top_seven + "0 5 getinterval dup 3 null put", "[1 1 0 null --for--]"},
      {top_seven + "4 get exec", "error: stackunderflow"},
      {top_seven + "4 get /stolen exch def 0 1 1 {} stolen", "0 1"},
      {"{7 99 array execstack} exec dup length 1 sub get 0 2 getinterval exec", "7 7 99"},
      // Were the copy of a `stopped` still a continuation, it would push its flag and leave the procedure alone.
      {"{99 array execstack} stopped pop dup length 3 sub get {stop} exch exec", "true"},
      {"1 array execstack", "error: rangecheck"},
  });
}

TEST(PathForAll, ListsACopyOfThePathInUserSpace) {
  const std::string list = " {/m} {/l} {/c} {/z} pathforall";
  expect_results({
      {"newpath" + list, ""},
      {kDeviceSpace + "2 4 moveto 6 4 lineto closepath 2 2 scale" + list, "1.0 2.0 /m 3.0 2.0 /l 1.0 2.0 /l /z"},
      {kDeviceSpace + "0 0 moveto 1 2 3 4 5 6 curveto {newpath} {} {/c} {} pathforall",
       "0.0 0.0 1.0 2.0 3.0 4.0 5.0 6.0 /c"},
      {kDeviceSpace + "1 2 moveto 3 4 lineto {exit} {/l} {} {} pathforall 5", "1.0 2.0 5"},
      {"0 0 moveto {pop pop 99 array execstack exit} {} {} {} pathforall {type /pathtype eq {1} if} forall", ""},
      {"0 0 moveto {} {} [] {} pathforall", "error: typecheck"},
  });
}

}  // namespace
