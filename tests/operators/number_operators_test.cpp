#include <gtest/gtest.h>

#include "tests/support/postscript.h"

namespace {

TEST(Arithmetic, WrapsIntegersAndPromotesOnlyForReals) {
  expect_results({
      {"2147483647 1 add -2147483648 1 sub 65536 65536 mul", "-2147483648 2147483647 0"},
      {"1 2.5 add 2.5 1 sub 2 3.0 mul 6 3 div", "3.5 1.5 6.0 2.0"},
      {"1.5 2.25 mul 2.5 0.5 sub 16777216.0 1.0 add 16777216.0 sub", "3.375 2.0 0.0"},
      {"-2147483648 neg -2147483648 abs -3 abs -1.5 abs 1.5 abs 1.5 neg", "-2147483648 -2147483648 3 1.5 1.5 -1.5"},
      {"{1 (a) add} stopped", "1 (a) true"},
      {"1 add", "error: stackunderflow"},
      {"(a) mul", "error: typecheck"},
  });
}

TEST(Arithmetic, DividesTowardsZero) {
  expect_results({
      {"7 2 idiv -7 2 idiv -7 2 mod 7 -2 mod -2147483648 -1 mod", "3 -3 -1 1 0"},
      {"-2147483648 -1 idiv", "error: undefinedresult"},
      {"1 0 idiv", "error: undefinedresult"},
      {"1 0 mod", "error: undefinedresult"},
      {"1 0.0 div", "error: undefinedresult"},
      {"4.0 2 idiv", "error: typecheck"},
  });
}

TEST(Arithmetic, RoundsWithinTheIntegers) {
  expect_results({
      {"[-0.7 -0.5 -2.5 2.5 0.49999997] {round} forall", "-1.0 0.0 -2.0 3.0 0.0"},
      {"[-3.2 -3.0 3.7 5] {floor} forall", "-4.0 -3.0 3.0 5"},
      {"3.2 ceiling -3.2 ceiling -3.7 truncate", "4.0 -3.0 -3.0"},
      {"1e10 truncate 2147483647 cvr eq", "true"},
  });
}

TEST(Arithmetic, ChecksTheDomainsOfItsFunctions) {
  expect_results({
      {"9 sqrt -8 3 exp 100 log 1 ln 30 sin 180 cos", "3.0 -512.0 2.0 0.0 0.5 -1.0"},
      {"0 1 atan -1 0 atan 1 -1 atan -1e-20 1 atan", "0.0 270.0 135.0 0.0"},
      {"-1 sqrt", "error: rangecheck"},
      {"0 ln", "error: rangecheck"},
      {"0 0 exp", "error: undefinedresult"},
      {"-8 0.5 exp", "error: undefinedresult"},
      {"0 0 atan", "error: undefinedresult"},
  });
}

TEST(Random, RepeatsFromItsSeedAndTakesEveryValue) {
  expect_results({
      {"rrand 77 srand rand 77 srand rand eq", "1 true"},
      {"rand rrand 65536 mul eq", "true"},
      {"/seen 32768 string def 32768 {seen rand 65536 idiv 1 put} repeat 0 seen {add} forall", "32768"},
  });
}

TEST(Comparisons, OrderNumbersAndStrings) {
  expect_results({
      {"1 2.5 lt -1 -2.5 lt 2 2.0 le 2 2 gt 2 2 ge", "true false true false true"},
      {"16777217 16777216 gt 16777217 16777216 le 16777217 16777216 eq", "true false false"},
      {"(ab) (abc) lt (abd) (abc) gt (\\377) (a) gt () () le", "true true true true"},
      {"1 (a) lt", "error: typecheck"},
      {"/a /b lt", "error: typecheck"},
      {"1 gt", "error: stackunderflow"},
  });
}

TEST(Equality, GoesByValueTextOrIdentity) {
  expect_results({
      {"1 1.0 eq 0.0 0.0 neg eq (abc) /abc eq null null eq [1] dup eq", "true true true true true"},
      {"1 (1) eq (abc) (abcd) eq [1] [1] eq 1 true eq 1 1 ne", "false false false false false"},
  });
}

TEST(Logic, WorksOnBooleansAndBits) {
  expect_results({
      {"5 3 and 5 3 or 5 3 xor 5 not -1 -2 and -2 eq", "1 7 6 -6 true"},
      {"true false and true false or true true xor true not", "false true false false"},
      {"-8 1 bitshift -8 -1 bitshift 1 32 bitshift -1 -2147483648 bitshift", "-16 2147483644 0 0"},
      {"true 1 and", "error: typecheck"},
  });
}

TEST(Attributes, BelongToOneCopyAndOnlyTighten) {
  expect_results({
      {"1 type (a) cvx xcheck {} cvlit xcheck", "integertype true false"},
      {"[1] dup readonly dup rcheck exch wcheck 3 -1 roll wcheck", "true false true"},
      {"(a) noaccess readonly rcheck 1 dict executeonly rcheck", "false false"},
      {"1 readonly", "error: typecheck"},
  });
}

TEST(Conversions, ReadNumbersAndNames) {
  expect_results({
      {"( 12 ) cvi (-3.9) cvi 1e10 cvi (16#ff) cvr 3 cvr", "12 -3 2147483647 255.0 3.0"},
      {"(twelve) cvi", "error: syntaxerror"},
      {"( 12 ) cvr", "error: syntaxerror"},
      {"(abc) cvn (abc) cvx cvn (ab\\000c) cvn", "/abc abc /ab"},
      {"128 string cvn", "error: limitcheck"},
  });
}

TEST(Conversions, WriteTexts) {
  expect_results({
      {"[-12 0.0 100.0 123456.5 true /name /add load] {20 string cvs} forall",
       "(-12) (0.) (100.) (123456.5) (true) (name) (--nostringval--)"},
      {"-3.4e38 99 string cvs length", "41"},
      {"255 16 (xxxx) cvrs 0 7 (x) cvrs 3.0 10 (xxxxx) cvrs -1 2 40 string cvrs length", "(FF) (0) (3.) 32"},
      {"[-1.5 4e9 1e20] {16 9 string cvrs} forall", "(FFFFFFFF) (EE6B2800) (FFFFFFFF)"},
      {"123456 (xx) cvs", "error: rangecheck"},
      {"1 37 (xx) cvrs", "error: rangecheck"},
  });
}

}  // namespace
