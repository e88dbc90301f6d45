// The room above the stacks' limits that only the interpreter's own code takes (interp/context.h): the prolog's
// operators, what the C++ code pushes for the document when it calls back a procedure, and error handling.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "tests/support/fonts.h"
#include "tests/support/postscript.h"

namespace {

struct Use {
  std::string name;      // of the operator
  std::string operands;  // the program that leaves them
  std::string after = "";
};

const std::string kTriangle = "newpath 0 0 moveto 9 0 lineto 0 9 lineto closepath ";
const std::string kUserPath = "{ 0 0 9 9 setbbox 0 0 moveto 9 0 lineto 0 9 lineto closepath } ";
const std::string kPattern =
    "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 9 9] /XStep 9 /YStep 9 /PaintProc { pop } >> ";
const std::string kFontCopy = "/X /Helvetica findfont dup length dict copy ";

// Every operator that the prolog defines as a procedure, with operands and with what is left of its results.
const Use kPrologOperators[] = {
    {"cachestatus", ""},
    {"currentcacheparams", ""},
    {"currentcolorrendering", ""},
    {"currentdevparams", "(x)"},
    {"currentpacking", ""},
    {"currentscreen", ""},
    {"currentshared", ""},
    {"currentsystemparams", ""},
    {"currentuserparams", ""},
    {"definefont", kFontCopy, "/FontName get"},
    {"defineresource", "/X [1] /Encoding"},
    {"defineuserobject", "0 7", "0 execuserobject"},
    {"echo", "true"},
    {"execform", "<< /FormType 1 /BBox [0 0 9 9] /Matrix matrix /PaintProc { pop } >>"},
    {"execuserobject", "0 7 defineuserobject 0"},
    {"findencoding", "/StandardEncoding", "65 get"},
    {"findfont", "/Helvetica", "/FontName get"},
    {"findresource", "/ASCIIHexDecode /Filter"},
    {"handleerror", ""},
    {"ineofill", kTriangle + "1 1"},
    {"infill", kTriangle + "1 1"},
    {"initgraphics", "5 setlinewidth", "currentlinewidth"},
    {"instroke", kTriangle + "1 0"},
    {"inueofill", "1 1 " + kUserPath},
    {"inufill", "1 1 " + kUserPath},
    {"inustroke", "1 0 " + kUserPath},
    {"makefont", "/Helvetica findfont [2 0 0 2 0 0]", "/FontMatrix get 0 get"},
    {"makepattern", kPattern + "matrix", "/PaintType get"},
    {"printobject", "1 2"},
    {"resourceforall", "(ASCIIHex*) { } 99 string /Filter"},
    {"resourcestatus", "/StandardEncoding /Encoding"},
    {"rootfont", "", "/FontName get"},
    {"scalefont", "/Helvetica findfont 9", "/FontMatrix get 0 get"},
    {"selectfont", "/Helvetica 9", "currentfont /FontName get"},
    {"setcachedevice", "500 0 0 0 500 500"},
    {"setcachedevice2", "500 0 0 0 500 500 0 0 0 0"},
    {"setcachelimit", "100", "cachestatus"},
    {"setcacheparams", "mark 100 10 1000", "currentcacheparams"},
    {"setcmykcolor", "0 0 0 1", "currentcmykcolor"},
    {"setcolorrendering", "<< >>"},
    {"setdevparams", "(x) << >>"},
    {"setgray", "0.5", "currentgray"},
    {"setpacking", "true", "currentpacking"},
    {"setpagedevice", "<< >>"},
    {"setpattern", kPattern + "matrix makepattern", "currentcolorspace 0 get"},
    {"setrgbcolor", "1 0 0", "currentrgbcolor"},
    {"setscreen", "30 0 { pop pop 0 }", "currentscreen pop"},
    {"setshared", "true", "currentshared"},
    {"setsystemparams", "<< >>"},
    {"setucacheparams", "mark 9", "ucachestatus"},
    {"setuserparams", "<< >>"},
    {"startjob", "true ()"},
    {"uappend", "newpath " + kUserPath, "pathbbox"},
    {"ucache", ""},
    {"ucachestatus", ""},
    {"ueofill", kUserPath},
    {"ufill", kUserPath},
    {"undefinefont", kFontCopy + "definefont pop /X", "FontDirectory /X known"},
    {"undefineresource", "/X [1] /Encoding defineresource pop /X /Encoding", "/X /Encoding resourcestatus"},
    {"undefineuserobject", "0 7 defineuserobject 0", "userdict /UserObjects get 0 get"},
    {"upath", kTriangle + "true"},
    {"ustroke", kUserPath + "matrix"},
    {"ustrokepath", kUserPath + "matrix", "pathbbox"},
};

// What the C++ code does for the document, calling back its procedures or the prolog's, or handling its errors.
const std::string kOtherSubr = "0 9 hsbw 0 0 rmoveto 3 10 2 4 callothersubr pop pop rlineto";
const Use kMachinery[] = {
    {"show",
     type1_font("/a " + charstring(kOtherSubr), "/OtherSubrs [ 4 { null } repeat { } ]") + "setfont 0 0 moveto (a)",
     "currentpoint"},
    {"show",
     type1_font("/a " + charstring(kOtherSubr), "/OtherSubrs [ 4 { null } repeat { 1 dict begin } ]") +
         "setfont 0 0 moveto (a)",
     "currentpoint"},
    {"show", type3_font("pop pop 500 0 setcharwidth") + "setfont 0 0 moveto (a)", "currentpoint"},
    {"cshow", "/Helvetica 9 selectfont 0 0 moveto { pop pop pop } (ab)", "currentpoint"},
    {"kshow", "/Helvetica 9 selectfont 0 0 moveto { pop pop } (ab)", "currentpoint"},
    {"setcolor", "[/Separation /Ink /DeviceGray { }] setcolorspace 0.25", "currentgray"},
    {"image", "1 1 8 [1 0 0 1 0 0] { <80> }"},
    {"rectfill", "0 0 9 9"},
    {"rectstroke", "0 0 9 9 matrix"},
    {"rectfill", kPattern + "matrix makepattern setpattern 0 0 9 9"},
    {"showpage", "5 setlinewidth", "currentlinewidth"},
    {"idiv", "1 0"},
    {"=print", "7"},
};

std::string program(const Use& use) { return use.operands + " " + use.name + " " + use.after; }

std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// The number that a program leaves on top, or -1.
int number_left_by(const std::string& text) {
  const std::string words = run_postscript(text).text;
  const std::string last = words.substr(words.rfind(' ') + 1);
  return !last.empty() && std::isdigit(last[0]) ? std::stoi(last) : -1;
}

// A procedure nested so deep that its body runs with so many more entries on the execution stack.
std::string nested(const std::string& body, int entries) {
  std::string text = entries % 2 ? "(" + body + ") cvx exec" : body;
  for (int i = 0; i < entries / 2; ++i) text = "{ " + text + " } exec";
  return text;
}

constexpr int kOperandStackLimit = 2000;
constexpr int kExecutionStackLimit = 250;

// The operator is called with one entry free on the operand stack, which its operands fill up to there; or lower, so
// that what is left in the end still leaves one entry free. Answers what lies above the filling.
std::string with_operands(const Use& use) {
  const int operands = number_left_by(use.operands + " count");
  const int left = number_left_by(program(use) + " count");
  const int filling = kOperandStackLimit - 1 - std::max(operands, left);
  const std::string text =
      run_postscript(use.operands + " count array astore /@operands exch def " + std::to_string(filling) +
                     " { 0 } repeat @operands cvx exec " + use.name + " " + use.after)
          .text;
  if (text.starts_with("error: ")) return text;
  const std::string zeros = repeated("0 ", filling);
  if (!(text + " ").starts_with(zeros)) return "filling lost: " + text.substr(0, 80);
  return text.substr(std::min(text.size(), zeros.size()));
}

// The operator is called with one entry free on the execution stack.
std::string with_execution(const Use& use) {
  const int entries = kExecutionStackLimit - 1 - number_left_by("countexecstack");
  return run_postscript(use.operands + " " + nested(use.name + " " + use.after, entries)).text;
}

std::string with_prefix(const std::string& prefix, const Use& use) {
  return run_postscript(prefix + program(use)).text;
}

// The operator is called with one stack filled by the document itself up to one entry below its limit.
struct Filling {
  std::string stack;
  std::function<std::string(const Use& use)> run;
};

const Filling kFillings[] = {
    {"operand stack", with_operands},
    {"execution stack", with_execution},
    {"dictionary stack", [](const Use& use) { return with_prefix("16 { 1 dict begin } repeat ", use); }},
    {"save levels", [](const Use& use) { return with_prefix("14 { save pop } repeat ", use); }},
    {"graphics states", [](const Use& use) { return with_prefix("30 { gsave } repeat ", use); }},
};

TEST(OwnRoom, TheFillingsLeaveOneEntryFree) {
  EXPECT_EQ(with_operands({"pop", "7", "count"}), "1998");
  EXPECT_EQ(with_execution({"countexecstack", ""}), "249");
  EXPECT_EQ(with_execution({"exec", "{ }"}), "error: execstackoverflow");
  expect_results({
      {"16 { 1 dict begin } repeat countdictstack 1 dict begin", "19"},
      {"16 { 1 dict begin } repeat 2 { 1 dict begin } repeat", "error: dictstackoverflow"},
      {"14 { save pop } repeat vmstatus pop pop save pop", "14"},
      {"15 { save pop } repeat save", "error: limitcheck"},
      {"30 { gsave } repeat gsave", ""},
      {"31 { gsave } repeat gsave", "error: limitcheck"},
  });
}

void expect_room_for(std::span<const Use> uses) {
  for (const Use& use : uses) {
    const std::string with_room = run_postscript(program(use)).text;
    for (const Filling& filling : kFillings) {
      EXPECT_EQ(filling.run(use), with_room)
          << use.name << " with the " << filling.stack << " filled, after " << use.operands;
    }
  }
}

// The document's room is its own: the prolog's operators take none of it.
TEST(OwnRoom, PrologOperatorsWorkWithEachStackOneBelowItsLimit) { expect_room_for(kPrologOperators); }

// Nor does the C++ code take any when it works for the document.
TEST(OwnRoom, WorkForTheDocumentIsDoneWithEachStackOneBelowItsLimit) { expect_room_for(kMachinery); }

// The table holds every operator that the prolog defines as a procedure.
TEST(OwnRoom, TheTableHasEveryPrologOperator) {
  const std::string prolog_operators =
      "/f (sysdict.dat) (r) file def "
      "[ { f 256 string readline not { pop exit } if "
      "    token pop pop token pop exch token { pop pop true } { false } ifelse "
      "    { cvlit dup systemdict exch 2 copy known { get dup xcheck exch type /arraytype eq and } { pop pop false } "
      "ifelse not { pop } if } { pop } ifelse "
      "} loop ]";
  std::istringstream words(run_postscript(prolog_operators).text);
  std::set<std::string> missing;
  for (std::string word; words >> word;) missing.insert(word.substr(word.find('/') + 1, word.find(']') - 1));
  EXPECT_GT(missing.size(), 60u);
  for (const Use& use : kPrologOperators) missing.erase(use.name);
  EXPECT_TRUE(missing.empty()) << *missing.begin();
}

std::string with_other_subr(const std::string& procedure) {
  return type1_font("/a " + charstring(kOtherSubr), "/OtherSubrs [ 4 { null } repeat { " + procedure + " } ]") +
         "setfont 0 0 moveto (a) show currentpoint ";
}

// A PDF converter's prolog holds 19 dictionaries inside its text operators, and its fonts call their OtherSubrs.
TEST(OwnRoom, TextInAnEmbeddedFontComesWithTheDictionaryStackFull) {
  expect_results({
      {"16 { 1 dict begin } repeat " + with_other_subr("countdictstack pop"), "9.0 0.0"},
      {"17 { 1 dict begin } repeat " + with_other_subr("countdictstack pop"), "9.0 0.0"},
      {"17 { 1 dict begin } repeat " + with_other_subr("") + "countdictstack", "9.0 0.0 20"},
  });
}

// What the interpreter does for the document at its limits takes nothing from it, and gives it nothing either.
TEST(OwnRoom, WorkForTheDocumentIsDoneAtItsLimits) {
  const std::string tint = "[/Separation /Ink /DeviceGray { }] setcolorspace ";
  expect_results({
      {tint + "0.25 setcolor 1996 { 0 } repeat 0 0 9 9 rectfill clear 7", "7"},
      {"15 { save pop } repeat 7 =print vmstatus pop pop", "15"},
      {"31 { gsave } repeat 0 0 9 9 rectfill", ""},
      {"31 { gsave } repeat " + type3_font("pop pop 500 0 setcharwidth") + "setfont 0 0 moveto (a) show currentpoint",
       "500.0 0.0"},
      {"31 { gsave } repeat 0 0 9 9 matrix rectstroke", ""},
  });
}

// A procedure of the document's that the interpreter calls back has the room that the document had when it called.
TEST(OwnRoom, ADocumentsProcedureThatIsCalledBackHasOnlyTheDocumentsRoom) {
  const std::string build_char = type3_font("pop pop 500 0 setcharwidth 1 dict begin countdictstack ") +
                                 "setfont 0 0 moveto (a) show currentpoint";
  expect_results({
      {"16 { 1 dict begin } repeat " + with_other_subr("1 dict begin countdictstack pop"), "9.0 0.0"},
      {"16 { 1 dict begin } repeat " + with_other_subr("2 { 1 dict begin } repeat"), "error: dictstackoverflow"},
      {"17 { 1 dict begin } repeat " + with_other_subr("1 dict begin"), "error: dictstackoverflow"},
      {"16 { 1 dict begin } repeat " + build_char, "20 500.0 0.0"},
      {"17 { 1 dict begin } repeat " + build_char, "error: dictstackoverflow"},
      {"[/Separation /Ink /DeviceGray { save pop }] setcolorspace 14 { save pop } repeat 0 0 9 9 rectfill", ""},
      {"[/Separation /Ink /DeviceGray { save pop }] setcolorspace 15 { save pop } repeat 0 0 9 9 rectfill",
       "error: limitcheck"},
      {"[/Separation /Ink /DeviceGray { }] setcolorspace " + kTriangle + "2000 { 0 } repeat fill clear 7", "7"},
      {"[/Separation /Ink /DeviceGray { 0 exch }] setcolorspace " + kTriangle + "2000 { 0 } repeat fill clear 7",
       "error: stackoverflow"},
      {"[/Separation /Ink /DeviceGray { 0 exch }] setcolorspace " + kTriangle + "1999 { 0 } repeat fill clear 7", "7"},
      {"16 { 1 dict begin } repeat (*) { pop 1 dict begin end } 9 string /Filter resourceforall countdictstack", "19"},
      {"16 { 1 dict begin } repeat (*) { pop 2 { 1 dict begin } repeat } 9 string /Filter resourceforall",
       "error: dictstackoverflow"},
  });
}

// Whatever of the document's the prolog runs, and whatever array the prolog makes for it, runs as the document's code:
// with the dictionary stack full, it cannot begin another dictionary, where the prolog's own procedure can.
TEST(OwnRoom, TheDocumentsCodeHasOnlyItsRoomWhereverThePrologRunsIt) {
  const std::string full = "17 { 1 dict begin } repeat ";
  expect_results({
      {"newpath 0 0 moveto false upath dup 0 1 dict put dup 1 /begin load put 0 2 getinterval /p exch def " + full +
           "p exec",
       "error: dictstackoverflow"},
      // The error has lent the document its reserve of two dictionaries.
      {"{ 1 dict /begin load nonsense } stopped pop $error /ostack get cvx /p exch def " + full +
           "2 { 1 dict begin } repeat p exec",
       "error: dictstackoverflow"},
      {"errordict /handleerror /begin load put " + full + "1 dict handleerror", "error: dictstackoverflow"},
      {full + "<< /FormType 1 /BBox [0 0 9 9] /Matrix matrix /PaintProc /begin load >> execform",
       "error: dictstackoverflow"},
      {"/@resnam /begin load def " + full + "1 dict /Encoding /Category findresource /ResourceFileName get exec",
       "error: dictstackoverflow"},
      {"15 { save pop } repeat (*) /save load 9 string /Encoding resourceforall", "error: limitcheck"},
      {full + "newpath { 0 0 moveto } uappend currentpoint", "0.0 0.0"},
  });
}

// A stack that overflows inside `stopped` leaves the document going on, however often: each error gives the document
// the reserve above the stack's limit anew, and a `stopped` that begins with the stack back within it takes it back.
TEST(OwnRoom, EveryCaughtOverflowLeavesTheDocumentRoomToGoOn) {
  expect_results({
      {"/try { { { 1 } loop } stopped { clear (caught) } { (none) } ifelse } def try try try", "(caught)"},
      {"5 { { { 1 } loop } stopped pop clear } repeat { { 1 } loop } stopped pop 10 { 0 } repeat clear 7", "7"},
      {"5 { { { 1 } loop } stopped pop clear } repeat { { 1 } loop } stopped pop 11 { 0 } repeat",
       "error: stackoverflow"},
      {"/f { f } def [ 3 { { f } stopped } repeat ]", "[true true true]"},
      {"[ 4 { { { 1 dict begin } loop } stopped pop pop countdictstack cleardictstack } repeat ]", "[20 20 20 20]"},
  });
}

}  // namespace
