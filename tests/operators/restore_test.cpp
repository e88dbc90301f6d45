// What restore undoes, and that it frees nothing reachable. The sanitizer build is the real judge of the latter.

#include <gtest/gtest.h>

#include "tests/support/postscript.h"

namespace {

// Reuses whatever has been freed.
const std::string kChurn = " 50 { (zzzz) 4 string copy pop 1 array pop } repeat ";

// In the first case two saves are open and the outer one is restored, which undoes both levels.
// Element 0 was written twice, so the value from before the first write must come back.
TEST(Restore, UndoesChangesToOlderArraysAndDictionaries) {
  // The 201 puts push d far past its capacity of 1, and restore must leave it empty yet usable.
  // String bytes are not undone: 88 is X, so (ab) stays (Xb). Restoring an outer save invalidates
  // the inner one.
  expect_results({
      {"/a [1 2] def save a 0 7 put a 0 8 put save a 1 9 put pop restore a", "[1 2]"},
      {"/x 1 def save /x 2 def /y 3 def x exch restore x /y where", "2 1 false"},
      {"/x 1 def save userdict /x undef /x where exch restore x", "false 1"},
      {"/d 1 dict def save 0 1 200 { d exch 0 put } for restore d length d 5 6 put d 5 get", "0 6"},
      {"/d << /a 1 /b 2 >> def save d /a undef 0 1 99 { d exch 0 put } for restore d { } forall", "/a 1 /b 2"},
      {"/a [1] def save /b a def b 0 (new) put restore a", "[1]"},
      {"/s (ab) def save s 0 88 put restore s", "(Xb)"},
      {"save save exch restore restore", "error: invalidrestore"},
      {"15 { save pop } repeat vmstatus pop pop", "15"},
      {"16 { save pop } repeat", "error: limitcheck"},
  });
}

TEST(Restore, FreesWhatNobodyHolds) {
  // Used memory is read before the save and after the restore, and the two agree only if the 999
  // bytes were given back.
  expect_results({{"vmstatus pop exch pop save 999 string pop restore vmstatus pop exch pop eq", "true"}});
}

TEST(Restore, KeepsWhatIsStillHeld) {
  // Each value is newer than the save but reachable from some holder: the operand or dictionary
  // stack, the running procedure, a filter. The churn comes before the value is used, so storage
  // freed too early would be overwritten. A kept gstate loses its newer transfer procedure and
  // answers {}.
  expect_results({
      {"save (held) exch restore" + kChurn, "(held)"},
      {"save [(outer)] save [2 index] 4 -1 roll restore exch pop" + kChurn, "[(outer)] [[(outer)]]"},
      {"save 9 dict begin /a (held) def restore" + kChurn + "a", "(held)"},
      {"save { restore" + kChurn + "(ran) } exec", "(ran)"},
      {"save (41>) /ASCIIHexDecode filter exch restore" + kChurn + "read", "65 true"},
      {"save (restore" + kChurn + "7) cvx exec", "7"},
      {"save { 1 exch sub } settransfer gstate exch restore" + kChurn + "setgstate currentcolortransfer pop pop pop",
       "{}"},
      {"/g gstate def save { 1 exch sub } settransfer g currentgstate pop restore" + kChurn +
           "g setgstate currentcolortransfer pop pop pop",
       "{}"},
      // A kept array is older than the next save, whatever level it was made at.
      {"save 1 array exch restore /a exch def save a 0 (gone) put restore" + kChurn + "a", "[null]"},
      {"/s save def [/Separation /Ink /DeviceGray { s restore" + kChurn + "}] setcolorspace currentgray", "1.0"},
  });
}

TEST(Restore, TakesLocalValuesOutOfGlobalContainers) {
  // Switching back to local at the end makes the strings that the cases store local, while their
  // containers are global.
  const std::string global =
      "false limitaccess true setglobal /g 1 array def /d 1 dict def /s gstate def false setglobal ";
  // Writes to global containers are not undone, so 5 and /b stay; only entries with a local key or
  // value go. A gstate loses its line width of 5 too.
  expect_results({
      {global + "save g 0 (local) put restore g", "[null]"},
      {global + "save g 0 (local) put g 0 5 put restore g", "[5]"},
      {global + "save d /a (local) put d [1] 2 put d /b 3 put restore d { } forall", "/b 3"},
      {global + "save { 1 exch sub } settransfer 5 setlinewidth s currentgstate pop restore" + kChurn +
           "s setgstate 0 0 9 9 rectfill currentlinewidth",
       "1.0"},
      {"true setglobal 1 array false setglobal 0 (local) put", "error: invalidaccess"},
  });
}

}  // namespace
