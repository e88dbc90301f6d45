// data/system.ps and data/startup.ps

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/gstate.h"
#include "operators/interpreter.h"
#include "tests/support/postscript.h"
#include "tests/support/published_import.h"
#include "tests/support/scratch_folder.h"

namespace {

// Runs small PostScript programs through the interpreter and compares the text they leave, the
// error that ends them or the calls the device gets with what is expected. The Prolog tests hand
// their programs to expect_results or run_postscript. The Job tests write job.ps and run the
// start-up file on it, so their verdict comes from the flags in PsContext instead. There
// outcome_of runs a job in one call, while outcome_and_excess_of drives it by turns to look at the
// stacks in between. The sweep joins a walk that lists reachable containers with code that
// overwrites them, and the order of those pieces matters.
TEST(Prolog, LeavesTheStateInWhichADocumentStarts) {
  // The matrix entry 0.012 is a 1000-unit font at 12 units, 12 / 1000. A document starts in local
  // memory, so its `1 array` is local, and storing that in the global globaldict is an
  // invalidaccess.
  expect_results({
      {"currentdict userdict eq countdictstack currentglobal currentpacking", "true 3 false false"},
      {"currentfont dup /FontName get exch /FontMatrix get 0 get", "/Times-Roman 0.012"},
      {"[ $error errordict statusdict userdict FontDirectory globaldict StandardEncoding ] { gcheck } forall",
       "false false false false false true true"},
      {"globaldict /a 1 array put", "error: invalidaccess"},
      {"product version revision languagelevel errordict length", "(VEK) (54.0) 410 2 31"},
      {"currentscreen currenthalftone /Frequency get", "20.0 0.0 {pop} 10.0"},
  });
}

// The prolog's procedures and its own arrays are read-only; what they hold is still there to read, and bind leaves it.
TEST(Prolog, KeepsItsProceduresAndArraysToItself) {
  // The last three programs show that bind passes over read-only procedures. Element 2 of `[
  // currentscreen ]` is the spot procedure; by then the document has made pop mean clear, so a
  // bind that wrote into the procedure would leave --clear-- in it instead of the name pop.
  expect_results({
      {"/setgray load 0 0 put", "error: invalidaccess"},
      {"/@drawrect load 0 0 put", "error: invalidaccess"},
      {"errordict /undefined get 0 0 put", "error: invalidaccess"},
      {"/setpattern load 5 get dup 0 0 put", "error: invalidaccess"},
      {"@args 0 () put", "error: invalidaccess"},
      {"@pagesize 0 0 put", "error: invalidaccess"},
      {"/setgray load dup 1 get exch bind wcheck", "--setcolorspace-- false"},
      {"currentscreen bind 0 get", "20.0 0.0 pop"},
      {"/pop /clear load def [ currentscreen ] bind 2 get 0 get", "pop"},
  });
}

TEST(Prolog, RecordsErrors) {
  // The command is fetched with load because naming it would run idiv. $error's dstack has length
  // 3, as it was taken before `$error begin` added a fourth dictionary. In the second program
  // twelve numbers lie on the stack at the error and ostack keeps the top ten, 3 to 12, while the
  // stack itself keeps all twelve. The last program's handler pops the offending name and returns,
  // so execution goes on to 8.
  expect_results({
      {"{ 1 0 idiv } stopped $error begin errorname /command load ostack newerror dstack length",
       "1 0 true /undefinedresult --idiv-- [1 0] true 3"},
      {"{ 1 1 12 { } for nonsense } stopped pop $error /ostack get",
       "1 2 3 4 5 6 7 8 9 10 11 12 [3 4 5 6 7 8 9 10 11 12]"},
      {"{ 1 } loop", "error: stackoverflow"},
      {"/f { f 1 } def f", "error: execstackoverflow"},
      {"{ 1 dict begin } loop", "error: dictstackoverflow"},
      {"errordict /undefined { pop 7 } put nonsense 8", "7 8"},
  });
}

TEST(Prolog, AHandledErrorIsSignalledOnlyThroughHandleerror) {
  // Reads the flag an embedder would see, not the program's text. The third program replaces
  // handleerror with an empty procedure and must still raise the flag, so the signal cannot depend
  // on what errordict holds.
  const auto signalled = [](const std::string& program) { return run_postscript(program).outcome.signal_error; };
  EXPECT_FALSE(signalled("{ nonsense } stopped pop"));
  EXPECT_TRUE(signalled("{ nonsense } stopped { handleerror } if"));
  EXPECT_TRUE(signalled("errordict /handleerror { } put { nonsense } stopped { handleerror } if"));
}

TEST(Prolog, IsNotDisturbedByTheDocumentsNames) {
  // Each name becomes 7 in userdict, which is searched before systemdict. A prolog procedure that
  // looked one of them up while running would push 7 instead of doing its work. The list must
  // leave out def, which the loop itself uses, and the names that the programs below call.
  const std::string shadows =
      "[ /$error /errordict /FontDirectory /findresource /defineresource /findfont /makefont /StandardEncoding "
      "/setgray "
      "/uappend /userdict /statusdict /exch /put /get /exec /stop /.rd /@category /@mtx1 ] { 7 def } forall ";
  // The first program expects empty text, so a single stray 7 on the stack is enough to fail it.
  expect_results({
      {shadows + "/Helvetica 9 selectfont initgraphics { 0 0 9 9 setbbox 0 0 moveto } ufill letter true setpacking",
       ""},
      {shadows + "1 0 idiv", "error: undefinedresult"},
  });
}

TEST(Prolog, DefinesNothingInTheCurrentDictionary) {
  // The operators run with an empty dictionary on top, so a helper name that one of them defined
  // with a plain def would land there and raise the final length above 0. What defineuserobject
  // keeps has to go elsewhere, namely into userdict.
  expect_results(
      {{"0 dict begin /Symbol findfont /F exch definefont pop (*) { pop } 9 string /Filter resourceforall "
        "{ 0 0 9 9 setbbox 0 0 moveto } matrix ustroke mark 1 setucacheparams 0 0 defineuserobject "
        "currentdict length",
        "0"}});
}

TEST(Prolog, HasTheEncodings) {
  const std::string dingbats = "/ZapfDingbats findfont /Encoding get ";
  // The codes are chosen where the encodings differ from each other or from ASCII: 45 is /hyphen
  // in StandardEncoding but /minus in ISOLatin1Encoding, whose /hyphen is at 173. The last program
  // compares arrays with eq, which holds for the same array and not for an equal copy.
  expect_results({
      {"[ StandardEncoding ISOLatin1Encoding SymbolEncoding " + dingbats + "] { length } forall", "256 256 256 256"},
      {"[ 39 45 96 174 251 255 ] { StandardEncoding exch get } forall",
       "/quoteright /hyphen /quoteleft /fi /germandbls /.notdef"},
      {"[ 45 144 173 197 255 ] { ISOLatin1Encoding exch get } forall", "/minus /dotlessi /hyphen /Aring /ydieresis"},
      {"[ 97 229 254 ] { /Symbol findfont /Encoding get exch get } forall", "/alpha /summation /bracerightbt"},
      {"[ 52 254 ] { " + dingbats + "exch get } forall", "/a20 /a191"},
      {"/StandardEncoding findencoding /Courier findfont /Encoding get eq", "true"},
  });
}

TEST(Prolog, KeepsResources) {
  // A status of 0 marks an instance set by defineresource, and -1 an unknown size. After the
  // failed defineresource, `1 array` must again be local for the put to fail, so the error has to
  // leave the allocation mode as it was. The nested enumeration checks that an inner
  // resourceforall does not upset the outer one. /Mine gets its own /Instances because copy is
  // shallow: with the copied entry it would share the instances of /Generic, and /R would turn up
  // there too.
  expect_results({
      {"/R << /a 1 >> /ProcSet defineresource pop /R /ProcSet findresource /a get /R /ProcSet resourcestatus",
       "1 0 -1 true"},
      {"/R << >> /Form defineresource pop /R /Form undefineresource /R /Form resourcestatus", "false"},
      {"save /R << >> /Form defineresource pop restore /R /Form resourcestatus", "false"},
      {"/R 7 /Generic defineresource", "7"},
      {"/R 7 /Form defineresource", "error: typecheck"},
      {"{ /R 7 /Form defineresource } stopped globaldict /a 1 array put", "error: invalidaccess"},
      {"{ /R /Form findresource } stopped $error /errorname get $error /command get",
       "/R /Form true /undefined /findresource"},
      {"/R /Nothing findresource", "error: undefined"},
      {"(*) { } 9 string /Filter resourceforall count dup 1 add 1 roll count 1 sub { pop } repeat", "14"},
      {"(DCT*) { (LZWD*) { } 9 string /Filter resourceforall } 9 string /Filter resourceforall",
       "/DCTDecode /LZWDecode /DCTEncode /LZWDecode"},
      {"(*) { } 9 string /FontType resourceforall", "0 1 3"},
      {"/FontType /Category findresource dup /Category get exch /InstanceType get", "/FontType /integertype"},
      {"/Mine /Generic /Category findresource 9 dict copy dup /Instances 1 dict put /Category defineresource pop "
       "/R 5 /Mine defineresource /R /Mine findresource /R /Generic resourcestatus",
       "5 5 false"},
      {"{ /R 7 /Form defineresource } stopped clear $error /errorname get $error /command get",
       "/typecheck /defineresource"},
  });
}

// A library that packs its procedures declares a category of packed arrays, whose instances are arrays here.
TEST(Prolog, TakesArraysForPackedArrays) {
  // The category starts as a copy of /Generic with its own /Instances, and then asks for
  // packedarraytype. Packing is switched on first, so the procedures in the programs that follow
  // are read in that mode.
  const std::string category =
      "/setpacking where { pop true setpacking } if "
      "/Packed /Generic /Category findresource 9 dict copy dup /Instances 9 dict put "
      "dup /InstanceType /packedarraytype put /Category defineresource pop ";
  // The integer 7 must still be refused: accepting arrays for packed arrays must not turn the type
  // check off.
  expect_results({
      {category + "/P { 1 2 add } /Packed defineresource pop /P /Packed findresource exec", "3"},
      {category + "/P 1 2 2 packedarray /Packed defineresource length", "2"},
      {category + "/P 7 /Packed defineresource", "error: typecheck"},
      {"/C [ /DeviceGray ] /ColorSpace defineresource length", "1"},
  });
}

TEST(Prolog, LetsDocumentsReplaceItsOperators) {
  // What counts is when bind runs. In the first program it fixes the inner setgray to the prolog's
  // operator, so the new procedure does not call itself and gives 1 - 0.25 = 0.75. In the second,
  // f is bound before the redefinition and keeps the old meaning. In the third, the name already
  // means the document's procedure, which bind leaves as a name, so the grey stays 0.0. The fourth
  // writes into the dictionary where the operator was found if it can, else into the current one;
  // either way 7 must come out.
  expect_results({
      {"/setgray { 1 exch sub setgray } bind def 0.25 setgray currentgray", "0.75"},
      {"/f { 1 setgray } bind def /setgray { pop } def f currentgray", "1.0"},
      {"/setgray { pop } def { 1 setgray } bind exec currentgray", "0.0"},
      {"/setpagedevice { 7 } 1 index where pop dup wcheck { 3 1 roll put } { pop def } ifelse setpagedevice", "7"},
  });
}

TEST(Prolog, ReadsProceduresLongerThanTheOperandStack) {
  const auto repeated = [](const std::string& text, int count) {
    std::string result;
    while (count-- > 0) result += text;
    return result;
  };
  // Each repetition adds 3, the length of its array, so 5000 of them give 15000. The procedure
  // then holds 7 x 5000 = 35000 elements, far more than the operand stack takes. At 66000 elements
  // the array is too long, and 70000 unclosed braces must end in an ordinary error too.
  expect_results({
      {"0 {" + repeated(" [ (a) /b { 1 } ] length add", 5000) + " } exec", "15000"},
      {"{" + repeated(" 1", 66000) + " }", "error: limitcheck"},
      {repeated("{", 70000), "error: stackoverflow"},
  });
}

TEST(Prolog, FindsAndScalesFonts) {
  // An unknown name, an unknown string and even an integer fall back to /Courier. Status 0 for
  // /Times-Roman fits its being the starting font; 2 means that /Symbol exists but is not yet
  // loaded. In the makefont program, scaling by 3 gives [6 0 0 6 3 0], and the second matrix then
  // gives 6 x 2 = 12 and a y offset of 0 x 2 + 5 = 5. The original dictionary keeps its own
  // matrix, so both operators must work on copies.
  expect_results({
      {"[ /NoSuchFont (Helvetica) (No such) 7 ] { findfont /FontName get } forall",
       "/Courier /Helvetica /Courier /Courier"},
      {"/Symbol findfont /FontInfo get begin UnderlineThickness round UnderlinePosition round", "50.0 -100.0"},
      {"[ /Courier /Symbol ] { findfont /CharStrings get /Idieresis known } forall", "true false"},
      {"[ /Times-Roman /Symbol /None ] { /Font resourcestatus } forall", "0 -1 true 2 -1 true false"},
      {"/F << >> definefont dup wcheck exch /FID known /F findfont /@name get", "false true /F"},
      {"/F << >> definefont pop /F undefinefont FontDirectory /F known", "false"},
      {"true setglobal /G << >> definefont false setglobal /G findfont eq", "true"},
      {"/F << >> definefont pop (?) { } 9 string /Font resourceforall", "/F"},
      {"<< /FontMatrix [ 2 0 0 2 1 0 ] >> dup 3 scalefont [ 1 0 0 2 0 5 ] makefont /FontMatrix get exch /FontMatrix "
       "get",
       "[6.0 0.0 0.0 12.0 3.0 5.0] [2 0 0 2 1 0]"},
      {"7 12 scalefont", "error: typecheck"},
      {"/F 7 definefont", "error: typecheck"},
  });
}

TEST(Prolog, HasUserPathsAndForms) {
  const std::string square = kDeviceSpace + "/p { 0 0 9 9 setbbox 0 0 moveto 9 0 lineto 9 9 lineto closepath } def ";
  // The path is the triangle below the diagonal from 0,0 to 9,9, so 8,1 lies inside and 1,8
  // outside, while 5,0 is on its edge and so inside the stroke. Redefining moveto must not change
  // how a user path is read. After ustrokepath, transform still maps 1,1 to itself, so its matrix
  // has not stayed in the current one.
  expect_results({
      {square + "/p load uappend true upath",
       "{ucache 0.0 0.0 9.0 9.0 setbbox 0.0 0.0 moveto 9.0 0.0 lineto 9.0 9.0 lineto 0.0 0.0 lineto closepath}"},
      {square + "/moveto 7 def /p load uappend 8 1 infill 1 8 ineofill", "true false"},
      {square + "8 1 /p load inufill 1 8 /p load inueofill 5 0 /p load matrix inustroke", "true false true"},
      {square + "/p load [ 2 0 0 2 0 0 ] ustrokepath 1 1 transform", "1.0 1.0"},
      {"7 uappend", "error: typecheck"},
  });
  // The matrix scales the pen and not the path: the default width 1 becomes 4, while the points
  // stay at 9,0 and 9,9. ElementsAre also demands that there be exactly one such call.
  EXPECT_THAT(run_postscript(square + "/p load [ 4 0 0 4 0 0 ] ustroke").calls_of("line"),
              testing::ElementsAre(testing::StartsWith("line 4 0,0,0,255 M0,0 L9,0 L9,9")));
  const RunResult form =
      run_postscript(kDeviceSpace + "<< /Matrix [ 2 0 0 2 0 0 ] /BBox [ 1 2 5 9 ] /PaintProc { length } >> execform");
  // PaintProc is given the form dictionary and takes its length, so 3 also shows that execform
  // adds no entry to what the procedure sees. The clip is the BBox doubled by the Matrix, 1 2 5 9
  // to 2 4 10 18.
  EXPECT_EQ(form.text, "3");
  EXPECT_THAT(form.calls, testing::Contains("clip nonzero 2,4,10,18"));
}

// The import gives the device the page size of the document's box, which the device gives on.
TEST(Prolog, TakesThePageSizeFromTheDevice) {
  // The fractional height checks that the size is not rounded, while a whole width still comes
  // back as an integer.
  const RunSetup boxed{.capabilities = [](DevCaps& caps) { caps.page_size = {200, 100.5}; }};
  expect_results({{"currentpagedevice /PageSize get", "[792 792]"}});
  expect_results({{"currentpagedevice /PageSize get", "[200 100.5]"}}, boxed);
}

TEST(Prolog, HasTheSmallerOperators) {
  // UserObjects starts with 100 places, so index 100 is the first that makes it grow, and object 0
  // must survive the move to 200. The cache parameters are taken from the top: a lone 9 replaces
  // the last and leaves 1 and 2. The screen program counts calls of the spot procedure in n, four
  // here. Text from =print does not join the results, so only the page type 1 remains.
  expect_results({
      {"0 { 7 } defineuserobject UserObjects length 100 8 defineuserobject UserObjects length 0 execuserobject",
       "100 200 7"},
      {"true setglobal 1 (a) defineuserobject currentglobal 1 undefineuserobject UserObjects 1 get", "true null"},
      {"-1 0 defineuserobject", "error: rangecheck"},
      {"mark 1 2 3 setcacheparams mark 9 setcacheparams currentcacheparams", "-mark- 1 2 9"},
      {"7 setcachelimit cachestatus", "0 100000 0 40 0 500 7"},
      {"1.5 setcachelimit", "error: typecheck"},
      {"mark 5 setucacheparams ucachestatus", "-mark- 0 0 0 0 5"},
      {"/n 0 def 60 45 { /n n 1 add def } setscreen n currentscreen pop", "4 60.0 45.0"},
      {"1 2 2 packedarray dup wcheck", "[1 2] false"},
      {"note statusdict /pagetype get 7 =print (a) =print", "1"},
      {"<< /PaintType 1 >> matrix makepattern dup /Implementation get type exch setpattern currentcolorspace 0 get",
       "gstatetype /Pattern"},
  });
}

// Runs the start-up file with these arguments, and answers what the embedder would report.
std::string outcome_of(std::initializer_list<const char*> arguments) {
  const PublishedImport import("job.ps");
  use_resources_of(VEK_RESOURCES);
  PsContext context{};
  // The poll procedure is a lambda without captures, so its counter has to be static, and
  // therefore has to be set back for each job. It answers 0 to the first 100 polls and 1 from the
  // 101st, which keeps an endless job from hanging the test.
  static int polls;
  polls = 0;
  context.poll_proc = [] { return static_cast<int>(++polls > 100); };
  // The return value is 0 even for a job that fails with a PostScript error; the failure is read
  // from the context.
  EXPECT_EQ(veksys(&context, static_cast<int>(arguments.size()), arguments.begin()), 0);
  if (context.fatal || context.cancelled) return "no proper end";
  return context.signal_error ? context.error_name : "success";
}

TEST(Job, AnErrorIsAFailureWhateverTheDocumentHasReplaced) {
  const ScratchFolder folder;
  // The first job empties userdict yet must succeed, so the end of a job cannot rely on names
  // there. With the replaced handlers, the outcome stays the first error, undefinedresult, even
  // when the handler quits or itself fails with another. A bare stop records no error and is
  // reported under its own name.
  const Expectation cases[] = {
      {"0 0 moveto 1 2 3 4 5 6 curveto printpath userdict { pop userdict exch undef } forall", "success"},
      {"errordict /handleerror { quit } put 1 0 idiv", "undefinedresult"},
      {"errordict /handleerror { nonsense } put 1 0 idiv", "undefinedresult"},
      {"[ /signalerror /if /stopped /exit /errordict /$error /handleerror /stop ] { { } def } forall 1 0 idiv",
       "undefinedresult"},
      {"{ 1 } loop", "stackoverflow"},
      {"stop", "stop"},
  };
  for (const auto& [program, outcome] : cases) {
    write_file("job.ps", program);
    EXPECT_EQ(outcome_of({"startup.ps", "job.ps"}), outcome) << program;
  }
}

// Every container that a document can reach, found from the roots and then from what they hold. The walk keeps its own
// names in a dictionary that nothing reaches but the dictionary stack, and binds its procedures before it writes.
const std::string kWalk = R"(
  40 dict begin
  /seen 30000 dict def /list 30000 array def /n 0 def /i 0 def
  /note {
    dup type dup /dicttype eq exch /arraytype eq or { dup rcheck } { false } ifelse {
      //seen 1 index known { pop } { //seen 1 index true put //list n 3 -1 roll put /n n 1 add def } ifelse
    } { pop } ifelse
  } bind def
  [ systemdict userdict globaldict errordict $error statusdict FontDirectory GlobalFontDirectory LocalFontDirectory
    currentpagedevice currentfont currentcolorspace currenthalftone currenttransfer currentscreen
    countexecstack array execstack ] { note } forall
  { i n ge { exit } if list i get /i i 1 add def dup type /dicttype eq { { note note } forall } { { note } forall } ifelse }
  bind loop
)";

// container -> ; puts junk into each of its elements, the first junk into the first, and so on, and into each value of
// a dictionary but its booleans and dictionaries, so that what the interpreter finds by them is still there to be run.
const std::string kFill = R"(
  /fill {
    dup wcheck {
      dup type /dicttype eq {
        dup [ exch { pop } forall ] 0 exch {
          2 index 1 index get type dup /booleantype ne exch /dicttype ne and {
            2 index exch //junk 3 index 4 mod get put
          } { pop } ifelse
          1 add
        } forall pop pop
      } {
        0 1 2 index length 1 sub { 1 index exch dup 4 mod //junk exch get put } for pop
      } ifelse
    } { pop } ifelse
  } bind def
)";

// The document fills its save levels, graphics states and dictionary stack up to its limits, so that code of its own
// that ran with the interpreter's room would go beyond them. Then it writes the junk and ends in an error, and in a
// stop after it, for the junk is now its handler of the error.
std::string sweep(const std::string& junk) {
  // The order matters. The walk comes first, while its names still mean what they should. The junk
  // is allocated globally, since a global container refuses a local object. It must be defined
  // before kFill is read, because //junk is replaced by its value during scanning. finish is bound
  // before the writing begins, so its stop stays the operator.
  return kWalk + "true setglobal /junk [ " + junk + " ] def false setglobal " + kFill +
         "/finish { nosuchoperator stop } bind def "
         "{ { save pop } loop } stopped pop { { gsave } loop } stopped pop { { 1 dict begin } loop } stopped pop "
         "0 1 n 1 sub { //list exch get fill } bind for finish";
}

// Runs the job a turn at a time, and answers the outcome and the first turn after which a stack, the save levels or
// the graphics states lay beyond the document's limit. The operand stack is left out: the offending objects of errors
// lie beyond it when the document fills it.
std::pair<std::string, std::string> outcome_and_excess_of(const std::string& program) {
  write_file("job.ps", program);
  const PublishedImport import("job.ps");
  use_resources_of(VEK_RESOURCES);
  PsContext context{};
  // The shortest time slice makes vekmon return as often as it can, so that a brief excess has
  // little chance to pass between two looks.
  context.time_slice = 1;
  const char* const arguments[] = {"startup.ps", "job.ps"};
  EXPECT_EQ(vekint(&context, 2, arguments), 0);
  std::string excess;
  // vekmon answers 0 while the job has more to do. Each check follows a turn, so turn 0 is the
  // state after the first call, and the loop ends at the first excess. If several limits are
  // passed in one turn, the last one tested gives the name.
  for (int turn = 0; excess.empty() && vekmon(&context) == 0; ++turn) {
    if (context.exstack.count > context.exstack.limit) excess = "execution stack";
    if (context.dictstack.count > context.dictstack.limit) excess = "dictionary stack";
    if (context.save_level > kMaxSaveLevel) excess = "save levels";
    if (context.gstate_depth > kGStateStackSize - 1) excess = "graphics states";
    if (!excess.empty()) excess += " after turn " + std::to_string(turn);
  }
  EXPECT_EQ(vekfin(&context), 0);
  // Cancellation is looked at first, so that a job cut short does not pass for one that failed at
  // its own error.
  if (context.cancelled) return {"cancelled", excess};
  return {context.signal_error || context.fatal ? "failure" : "success", excess};
}

// Whatever a document writes wherever it can, the interpreter's code stays its own: the job still fails at its error,
// and nothing that the document put anywhere runs with the room above its limits.
TEST(Job, ADocumentThatWritesJunkEverywhereStillFailsWithinItsLimits) {
  const ScratchFolder folder;
  const std::string found = run_postscript(kWalk + "n").text;
  // Guards against an empty sweep: if the walk found little, there would be nothing to overwrite
  // and the jobs below would prove nothing. An error text turns into 0 here and fails as well.
  EXPECT_GT(std::atoi(found.c_str()), 300) << found;
  // Each junk has four objects because kFill picks them by index modulo 4; element 5, for example,
  // gets the second one.
  for (const std::string junk : {"0 0 0 0", "globaldict /begin load /save load /gsave load", "{ } { 1 } 2 3"}) {
    const auto [outcome, excess] = outcome_and_excess_of(sweep(junk));
    EXPECT_EQ(outcome, "failure") << junk;
    EXPECT_EQ(excess, "") << junk;
  }
  // The first put into the @report procedure must already fail. Were it allowed, the job would run
  // on to nosuchoperator and end in undefined instead.
  write_file("job.ps", "userdict /@report get dup 0 /clear load put 1 {} put 0 0 9 9 rectfill nosuchoperator");
  EXPECT_EQ(outcome_of({"startup.ps", "job.ps"}), "invalidaccess");
}

TEST(Job, RunsItsFilesUpToTheFirstFailureOrElseTheStandardInput) {
  const ScratchFolder folder;
  // Tells a second run from the first: /seen is still defined when job.ps comes round again, so
  // that run meets nonsense and ends in undefined. The missing file after it is not reached.
  write_file("job.ps", "/seen where { nonsense } if /seen 1 def");
  EXPECT_EQ(outcome_of({"startup.ps", "job.ps", "job.ps", "missing.ps"}), "undefined");
  EXPECT_EQ(outcome_of({"startup.ps"}), "invalidfileaccess");
}

}  // namespace
