// data/system.ps and data/startup.ps

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "operators/interpreter.h"
#include "tests/support/postscript.h"
#include "tests/support/published_import.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(Prolog, LeavesTheStateInWhichADocumentStarts) {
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

TEST(Prolog, RecordsErrors) {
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
  const auto signalled = [](const std::string& program) { return run_postscript(program).outcome.signal_error; };
  EXPECT_FALSE(signalled("{ nonsense } stopped pop"));
  EXPECT_TRUE(signalled("{ nonsense } stopped { handleerror } if"));
  EXPECT_TRUE(signalled("errordict /handleerror { } put { nonsense } stopped { handleerror } if"));
}

TEST(Prolog, IsNotDisturbedByTheDocumentsNames) {
  const std::string shadows =
      "[ /$error /errordict /FontDirectory /findresource /defineresource /findfont /makefont /StandardEncoding "
      "/setgray "
      "/uappend /userdict /statusdict /exch /put /get /exec /stop /.rd /@category /@mtx1 ] { 7 def } forall ";
  expect_results({
      {shadows + "/Helvetica 9 selectfont initgraphics { 0 0 9 9 setbbox 0 0 moveto } ufill letter true setpacking",
       ""},
      {shadows + "1 0 idiv", "error: undefinedresult"},
  });
}

TEST(Prolog, DefinesNothingInTheCurrentDictionary) {
  expect_results(
      {{"0 dict begin /Symbol findfont /F exch definefont pop (*) { pop } 9 string /Filter resourceforall "
        "{ 0 0 9 9 setbbox 0 0 moveto } matrix ustroke mark 1 setucacheparams 0 0 defineuserobject "
        "currentdict length",
        "0"}});
}

TEST(Prolog, HasTheEncodings) {
  const std::string dingbats = "/ZapfDingbats findfont /Encoding get ";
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
  const std::string category =
      "/setpacking where { pop true setpacking } if "
      "/Packed /Generic /Category findresource 9 dict copy dup /Instances 9 dict put "
      "dup /InstanceType /packedarraytype put /Category defineresource pop ";
  expect_results({
      {category + "/P { 1 2 add } /Packed defineresource pop /P /Packed findresource exec", "3"},
      {category + "/P 1 2 2 packedarray /Packed defineresource length", "2"},
      {category + "/P 7 /Packed defineresource", "error: typecheck"},
      {"/C [ /DeviceGray ] /ColorSpace defineresource length", "1"},
  });
}

TEST(Prolog, LetsDocumentsReplaceItsOperators) {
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
  expect_results({
      {"0 {" + repeated(" [ (a) /b { 1 } ] length add", 5000) + " } exec", "15000"},
      {"{" + repeated(" 1", 66000) + " }", "error: limitcheck"},
      {repeated("{", 70000), "error: stackoverflow"},
  });
}

TEST(Prolog, FindsAndScalesFonts) {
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
  expect_results({
      {square + "/p load uappend true upath",
       "{ucache 0.0 0.0 9.0 9.0 setbbox 0.0 0.0 moveto 9.0 0.0 lineto 9.0 9.0 lineto 0.0 0.0 lineto closepath}"},
      {square + "/moveto 7 def /p load uappend 8 1 infill 1 8 ineofill", "true false"},
      {square + "8 1 /p load inufill 1 8 /p load inueofill 5 0 /p load matrix inustroke", "true false true"},
      {square + "/p load [ 2 0 0 2 0 0 ] ustrokepath 1 1 transform", "1.0 1.0"},
      {"7 uappend", "error: typecheck"},
  });
  EXPECT_THAT(run_postscript(square + "/p load [ 4 0 0 4 0 0 ] ustroke").calls_of("line"),
              testing::ElementsAre(testing::StartsWith("line 4 0,0,0,255 M0,0 L9,0 L9,9")));
  const RunResult form =
      run_postscript(kDeviceSpace + "<< /Matrix [ 2 0 0 2 0 0 ] /BBox [ 1 2 5 9 ] /PaintProc { length } >> execform");
  EXPECT_EQ(form.text, "3");
  EXPECT_THAT(form.calls, testing::Contains("clip nonzero 2,4,10,18"));
}

// The import gives the device the page size of the document's box, which the device gives on.
TEST(Prolog, TakesThePageSizeFromTheDevice) {
  const RunSetup boxed{.capabilities = [](DevCaps& caps) { caps.page_size = {200, 100.5}; }};
  expect_results({{"currentpagedevice /PageSize get", "[792 792]"}});
  expect_results({{"currentpagedevice /PageSize get", "[200 100.5]"}}, boxed);
}

TEST(Prolog, HasTheSmallerOperators) {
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
  static int polls;
  polls = 0;
  context.poll_proc = [] { return static_cast<int>(++polls > 100); };
  EXPECT_EQ(veksys(&context, static_cast<int>(arguments.size()), arguments.begin()), 0);
  if (context.fatal || context.cancelled) return "no proper end";
  return context.signal_error ? context.error_name : "success";
}

TEST(Job, AnErrorIsAFailureWhateverTheDocumentHasReplaced) {
  const ScratchFolder folder;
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

TEST(Job, RunsItsFilesUpToTheFirstFailureOrElseTheStandardInput) {
  const ScratchFolder folder;
  write_file("job.ps", "/seen where { nonsense } if /seen 1 def");
  EXPECT_EQ(outcome_of({"startup.ps", "job.ps", "job.ps", "missing.ps"}), "undefined");
  EXPECT_EQ(outcome_of({"startup.ps"}), "invalidfileaccess");
}

}  // namespace
