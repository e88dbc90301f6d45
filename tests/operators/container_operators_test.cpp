#include <gtest/gtest.h>

#include "tests/support/postscript.h"

namespace {

TEST(OperandStack, IsRearranged) {
  expect_results({
      {"1 2 3 3 1 roll 4 5 6 3 -4 roll", "3 1 2 5 6 4"},
      {"1 2 3 2 copy 0 copy 4 index", "1 2 3 2 3 1"},
      {"1 mark 2 3 counttomark 5 1 roll cleartomark count", "2 1 2"},
      {"1 2 3 copy", "error: rangecheck"},
      {"1001 {0} repeat 1001 copy", "error: stackoverflow"},
  });
}

TEST(Containers, AreMadeWithinTheirLimits) {
  expect_results({
      {"2 array 65535 string length /abc length << /a 1 >> length", "[null null] 65535 3 1"},
      {"9 dict maxlength 65535 dict maxlength", "9 32767"},
      {"65536 array", "error: limitcheck"},
      {"-1 array", "error: rangecheck"},
      {"-1 string", "error: limitcheck"},
      {"-1 dict", "error: limitcheck"},
  });
}

TEST(Members, AreReadAndWrittenInRange) {
  expect_results({
      {"(abc) 1 get [1 2] 1 get << /a 7 >> (a) get", "98 2 7"},
      {"(abc) dup 0 321 put [1] dup 0 /x put 0 dict dup /k 2 put /k get", "(Abc) [/x] 2"},
      {"(abc) 3 get", "error: rangecheck"},
      {"[1 2] -1 0 put", "error: rangecheck"},
      {"[1 2] 1.0 get", "error: typecheck"},
      {"(a) 0 (b) put", "error: typecheck"},
      {"0 dict /a get", "error: undefined"},
      {"(abc) readonly 0 65 put", "error: invalidaccess"},
      {"[1] readonly 0 65 put", "error: invalidaccess"},
      {"globaldict /a [1] put", "error: invalidaccess"},
  });
}

TEST(Intervals, ShareStorageAndCheckTheirRange) {
  expect_results({
      {"(abcde) dup 1 3 getinterval 0 88 put [1 2 3] dup 1 2 getinterval 1 9 put", "(aXcde) [1 2 9]"},
      {"(abc) 3 0 getinterval", "()"},
      {"(abc) 2147483647 2 getinterval", "error: rangecheck"},
      {"(abc) readonly dup 1 (x) putinterval [1 2 3] dup 1 [8 9] putinterval", "(axc) [1 8 9]"},
      {"(abcde) dup dup 1 exch 0 4 getinterval putinterval", "(aabcd)"},
      {"[1 2 3 4 5] dup dup 1 exch 0 4 getinterval putinterval", "[1 1 2 3 4]"},
      {"[1 2 3 4 5] dup dup 0 exch 1 4 getinterval putinterval", "[2 3 4 5 5]"},
      {"(abc) 2 (xy) putinterval", "error: rangecheck"},
      {"(abc) 0 [1] putinterval", "error: typecheck"},
  });
}

TEST(Arrays, PassToAndFromTheStack) {
  expect_results({
      {"[1 2] aload", "1 2 [1 2]"},
      {"1 2 3 [0 0] astore [] astore", "1 [2 3] []"},
      {"1 [0 0] astore", "error: stackunderflow"},
      {"2000 array aload", "error: stackoverflow"},
  });
}

TEST(Copy, FillsTheStartOfItsDestination) {
  expect_results({
      {"[0 0 0] dup [1 2] exch copy (xyz) dup (ab) exch copy", "[1 2 0] [1 2] (abz) (ab)"},
      {"<< /a 1 /b 2 >> << /b 0 /c 3 >> copy {} forall", "/a 1 /b 2 /c 3"},
      {"[1 2 3 4] dup dup 0 3 getinterval exch 1 3 getinterval copy pop", "[1 1 2 3]"},
      {"[1 2 3 4] dup dup 1 3 getinterval exch 0 3 getinterval copy pop", "[2 3 4 4]"},
      {"(abcd) dup dup 0 3 getinterval exch 1 3 getinterval copy pop", "(aabc)"},
      {"[1 2] [0] copy", "error: rangecheck"},
      {"(ab) (x) copy", "error: rangecheck"},
      {"(ab) [0 0] copy", "error: typecheck"},
  });
}

TEST(Copy, CopiesGraphicsStates) {
  expect_results({{"3 setlinewidth gstate 5 setlinewidth gstate copy setgstate currentlinewidth", "3.0"}});
}

TEST(Search, SplitsAtTheFirstMatch) {
  expect_results({
      {"(abcabc) (ca) search", "(bc) (ca) (ab) true"},
      {"(abc) (ab) anchorsearch", "(c) (ab) true"},
      {"(abc) (b) anchorsearch (ab) (abc) search", "(abc) false (ab) false"},
      {"(ab) () search", "(ab) () () true"},
  });
}

TEST(Wild, MatchesWholeTexts) {
  expect_results({
      {"/abc (a*) wild", "/abc true"},
      {R"([(a*c) (a?c) (*b?) (abc\\) (a\\*c) (a?d) (ab) (abc?)] {(abc) exch wild exch pop} forall)",
       "true true true true false false false false"},
      {R"((a*c) (*\\*c) wild () (*) wild)", "(a*c) true () true"},
  });
}

TEST(Dictionaries, AreSearchedFromTheTop) {
  expect_results({
      {"/x 1 def 1 dict begin /x 2 def /x load end x", "2 1"},
      {"/x 1 def 1 dict begin /x 2 store /new 3 store new end x /new where", "3 2 false"},
      {"/add where exch systemdict eq /nosuchkey where", "true true false"},
      {"/x 1 def x currentdict /x undef currentdict /x undef /x where", "1 false"},
      {"1 dict begin countdictstack 9 array dictstack 3 get currentdict eq cleardictstack countdictstack", "4 true 3"},
      {"userdict validatedict validatedictstack", "true true"},
      {"/nosuchkey load", "error: undefined"},
      {"end", "error: dictstackunderflow"},
      {"{1 dict begin} loop", "error: dictstackoverflow"},
      {"2 array dictstack", "error: rangecheck"},
      {"globaldict begin /a [1] def", "error: invalidaccess"},
      {"globaldict /a 1 put /a [1] store", "error: invalidaccess"},
  });
}

TEST(Dictionaries, HideVoidPlaceholders) {
  expect_results({
      {"systemdict /A known /A where /A 1 store systemdict /A known", "false false false"},
      {"/s (local) store s systemdict /s known", "(local) false"},
      {"/x 1 store /x [2] store x currentdict /x get", "[2] [2]"},
      {"/y [2] store /y 1 store y systemdict /y known", "1 false"},
  });
}

TEST(Bind, ReplacesOperatorNamesAtEveryDepth) {
  expect_results({
      {"/mul {} def {add /add mul unknown {sub {}}} bind", "{--add-- /add mul unknown {--sub-- {}}}"},
      {"{add} 32 {[exch]} repeat bind 32 {0 get} repeat", "{--add--}"},
      {"{add} readonly bind", "error: invalidaccess"},
  });
}

// Bind goes 32 levels deep: what lies deeper stays as it is, and bind never fails for it.
TEST(Bind, LeavesWhatLiesDeeperThanItsLimitAndEnds) {
  // A prolog that builds each procedure out of those before it, as that of a PDF converter does with //.
  const std::string chain = "/p {add} def 40 {/p [/p load /p load /sub cvx] cvx def} repeat /p load bind ";
  expect_results({
      {"{add} 33 {[exch]} repeat bind 33 {0 get} repeat", "{add}"},
      {"{add} 33 {[exch]} repeat bind 32 {0 get} repeat", "[{add}]"},
      {"{add 0} dup dup 1 exch put bind 0 get", "--add--"},
      {"1 array dup dup 0 exch put bind 0 get 0 get 0 get length", "1"},
      {"[1] 30 {[exch 999 {dup} repeat]} repeat bind 30 {0 get} repeat", "[1]"},
      {chain + "dup 2 get exch 40 {0 get} repeat 0 get", "--sub-- add"},
      {chain + "dup 32 {0 get} repeat 2 get exch 33 {0 get} repeat 2 get", "--sub-- sub"},
      // An array that is met nearer the top than where it was walked before is walked again from there.
      {"/q {add} 31 {[exch]} repeat def [[[[q]]] q] cvx bind 1 get 31 {0 get} repeat", "{--add--}"},
  });
}

// Each part of the array below begins at one of its elements and runs to its end, so every part is an array of its own
// that holds all those after it, and a walk to the depth limit grows with the square of the length.
TEST(Bind, StopsForPartsThatOverlapBeyondAnyWalk) {
  const std::string overlapping = "/b 3000 array def 0 1 2999 { /i exch def b i b i 3000 i sub getinterval put } for ";
  expect_results({
      {overlapping + "b cvx bind length", "3000"},
      {overlapping + "b 2990 10 getinterval cvx bind length", "10"},
  });
}

TEST(Walks, EndInLimitcheckForObjectsWithoutEnd) {
  for (const std::string walk : {"==", "(%stdout) (w) file exch 0 writeobject"}) {
    expect_results({
        {"1 array dup dup 0 exch put " + walk, "error: limitcheck"},
        {"[1] 30 {[exch 999 {dup} repeat]} repeat " + walk, "error: limitcheck"},
    });
  }
}

TEST(Memory, FollowsTheSaveLevel) {
  expect_results({
      {"vmstatus pop pop save vmstatus pop pop exch restore", "0 1"},
      {"vmstatus pop exch pop 1000 string pop vmstatus pop exch pop exch sub 1000 ge", "true"},
      {"save true setglobal 2 setobjectformat restore currentglobal currentobjectformat", "false 1"},
      {"(a) gcheck 5 gcheck /a scheck true setglobal (abc) 1 1 getinterval gcheck", "false true true true"},
      {"true setglobal FontDirectory GlobalFontDirectory eq", "true"},
      {"false limitaccess globaldict /a [1] put 2 vmreclaim 9 setvmthreshold", ""},
      {"save dup restore restore", "error: invalidrestore"},
      {"3 vmreclaim", "error: rangecheck"},
      {"5 setobjectformat", "error: rangecheck"},
  });
}

TEST(Context, AnswersItsValues) {
  const RunSetup numbered{.settings = [](PsContext& context) { context.serial_number = 42; }};
  expect_results({{"serialnumber usertime realtime true errortrap debug setpageparams", "42 0 0"}}, numbered);
}

TEST(SignalError, TellsTheEmbedderOfANewErrorOnly) {
  const PsOutcome failed = run_postscript("{1 0 idiv} stopped clear handleerror").outcome;
  EXPECT_TRUE(failed.signal_error);
  EXPECT_STREQ(failed.error_name, "undefinedresult");
  EXPECT_STREQ(failed.error_command, "idiv");

  const PsOutcome stale = run_postscript("{1 0 idiv} stopped clear $error /newerror false put signalerror").outcome;
  EXPECT_TRUE(stale.signal_error);
  EXPECT_STREQ(stale.error_name, "stop");
}

}  // namespace
