// Documents that attack the importer. Much of what these look for shows only under the sanitizers.

#include "tests/filter/test_host.h"
#include "tests/support/fonts.h"

namespace {

// A place where C++ runs a document's procedure. `act` gets there, the procedure calls `hook`, and `it` is the array or
// dictionary in use.
struct Site {
  // Becomes part of the test's name by way of PrintTo, so it must be unique and hold only letters,
  // digits and underscores.
  std::string name;
  std::string setup;
  // Runs more than once in a document, so it cannot rely on anything that it uses up itself.
  std::string act;
};

void PrintTo(const Site& site, std::ostream* out) { *out << site.name; }

std::string font_site(const std::string& font) { return "/it " + font + "def"; }
// The present value is fetched while the array is built, so the new procedure calls hook and then
// the former one, not itself. The key is passed with its slash.
std::string system_site(const std::string& key) {
  return "/it [ /hook cvx systemdict " + key + " get /exec cvx ] cvx def false limitaccess systemdict " + key +
         " /it load put";
}

// The font and the character code are still on the stack when hook runs, within reach of the
// mischief. The two pops take them off afterwards.
const std::string kGlyph = "hook pop pop 9 0 setcharwidth 0 0 moveto 5 5 lineto 5 0 lineto fill";
const std::string kShow = "it setfont 0 0 moveto (ab) show (ab) false charpath (ab) stringwidth pop pop";
const std::string kPaint = "0 0 9 9 rectfill 0 0 moveto 9 9 lineto stroke 0 0 moveto (ab) show ";
const std::string kImage = "<< /Width 2 /Height 2 /BitsPerComponent 8 /ImageMatrix matrix /DataSource <0001> >> image ";

// In MeasuredWidths only code 97, the letter a, calls hook, while the text shown is bb. The
// procedure is reached there because widths are measured, not because its letter is drawn.
const Site kSites[] = {
    {"ImageData", "/it { hook 1 string } def", "2 2 8 matrix /it load image 8 2 true matrix /it load imagemask"},
    {"ImagePlanes", "/it { hook 3 string } def",
     "/source (41424344>) /ASCIIHexDecode filter def 2 2 8 matrix /it load source (ab) true 3 colorimage"},
    {"FillImage", "/it { hook (a) } def", "setimagefill 8 2 true matrix /it load imagemask 0 0 9 9 rectfill"},
    {"Type3Glyph", font_site(type3_font(kGlyph)), kShow},
    {"Descendant",
     font_site("<< /FontType 0 /FMapType 4 /FontMatrix matrix /Encoding [0] /FDepVector [" + type3_font(kGlyph) +
               "] >> "),
     kShow},
    {"OtherSubr",
     font_site(type1_font(
         "/.notdef " + charstring("0 9 hsbw 0 callsubr 0 callsubr endchar"),
         "/OtherSubrs [0 0 0 0 { hook }] /Subrs [" + charstring("0 4 callothersubr 5 hlineto 5 vlineto return") + "]")),
     kShow},
    {"MeasuredWidths", font_site(type3_font("dup 97 eq { " + kGlyph + " } { pop pop } ifelse")),
     "/Helvetica it definefont pop /Helvetica findfont setfont 0 0 moveto (bb) show"},
    {"Pattern",
     "/it << /PaintType 1 /BBox [0 0 5 5] /PaintProc { hook pop 0 0 2 2 rectfill } >> matrix makepattern def",
     "it setpattern 0 0 9 9 rectfill"},
    {"Transfer", "/it { hook } def", "/it load settransfer " + kPaint + kImage},
    {"Tint", "/it [/Separation /Ink /DeviceRGB { hook dup dup }] def", "it setcolorspace " + kPaint + kImage},
    {"Lookup", "/it [/Indexed /DeviceGray 1 { hook }] def", "it setcolorspace " + kPaint + kImage},
    {"BlackGeneration", "/it { hook } def",
     "/it load dup setblackgeneration setundercolorremoval 1 0 0 setrgbcolor currentcmykcolor"},
    {"Kshow", "/it { hook pop pop } def", "0 0 moveto /it load (abc) kshow"},
    {"Cshow", "/it { hook pop pop pop } def", "0 0 moveto /it load (abc) cshow"},
    {"Rectangles", system_site("/@drawrect"), "[0 0 9 9 1 1 5 5] dup dup rectfill matrix rectstroke rectclip"},
    {"Showpage", system_site("/initgraphics"), "0 0 9 9 rectfill showpage"},
    {"DeviceFont", system_site("/@fakefont"), "/Symbol 9 selectfont"},
    {"ErrorHandler", "/it { hook pop } def errordict /undefined /it load put",
     "1 1 8 matrix { { unknown } stopped pop (a) } image"},
};

// The names saved, old_state, source and act come from attack, and it from the site's setup, so a
// change of name there must be made here too. Neighbouring strings without a comma between them
// form one mischief.
const char* const kMischiefs[] = {
    "saved restore",
    "saved restore save 99 string pop restore 99 array pop",
    "save pop",
    "save 9 string exch restore pop",
    "gsave",
    "grestore grestore",
    "grestoreall",
    "old_state setgstate",
    "nulldevice",
    "newpath 0 0 scale",
    "showpage",
    "0 0 moveto 9 9 lineto 9 0 lineto clip 1 1 8 matrix (a) image",
    "/Pattern setcolorspace { } settransfer",
    "<< /FontType 0 /FontMatrix matrix >> setfont",
    "/Times-Bold 9 selectfont",
    "currentfile closefile",
    "source closefile",
    "stop",
    "exit",
    "quit",
    "unknown",
    "clear",
    "cleardictstack",
    "{ 0 } loop",
    "act",
    "/it load dup type /dicttype eq { dup [ exch { pop } forall ] { 1 index exch undef } forall } if pop",
    "/it load dup type /dicttype eq { dup { pop 1 index exch 7 put } forall } "
    "{ 0 1 2 index length 1 sub { 1 index exch 7 put } for } ifelse pop",
    "[ /@drawrect /@fakefont /initgraphics /errordict /$error /FontDirectory ] { systemdict exch 7 put } forall",
};

// The site is visited twice: first under `stopped`, then in whatever state that has left.
std::string attack(const Site& site, const std::string& mischief) {
  // The save is taken before hook and act are defined, so restoring it removes them from userdict;
  // hence the test with known before the second visit. They are defined in userdict because
  // cleardictstack leaves that dictionary in place. The repeat of one turn gives exit a loop to
  // leave. Between the visits a string is allocated and marks are painted, which puts the memory
  // and graphics state left by the mischief to use.
  return in_device_space(
      "/old_state gstate def /source (41>) /ASCIIHexDecode filter def /Courier 9 selectfont\n"
      "/saved save def gsave 1 dict begin userdict begin /hook { " +
      mischief + " } def /act { " + site.act + " } def\n" + site.setup +
      "\n{ 1 { act } repeat } stopped clear 999 string pop { " + kPaint +
      "} stopped clear\n"
      "userdict /act known { 1 { act } repeat } if showpage");
}

// Whether every element that a picture opens is closed again.
bool is_whole(const std::string& svg) {
  // The search starts at index 1, so a tag at the very beginning is not counted. It has to be one
  // that needs no closing, like an XML declaration, or the depth would not come out at 0.
  int depth = 0;
  for (size_t start = svg.find('<', 1); start != svg.npos; start = svg.find('<', start + 1)) {
    const size_t end = svg.find_first_of("<>", start + 1);
    if (end == svg.npos || svg[end] == '<') return false;
    // For example, <g><path/></g> counts 1, 0 and -1.
    depth += svg[start + 1] == '/' ? -1 : svg[end - 1] == '/' ? 0 : 1;
  }
  return depth == 0 && svg.ends_with("</svg>\n");
}

class Callback : public testing::TestWithParam<Site> {
 protected:
  Callback() {
    host_.use_profile("DeviceFonts=Yes\n");
    // With a patience of 3000, the first 3000 questions are answered with no and the next one
    // cancels, which ends documents that would loop for ever.
    host_.wants_to_cancel = [this] { return --patience_ < 0; };
  }

  int32_t run(const std::string& mischief) {
    patience_ = 3000;  // recursion through a glyph or tile branches at every level
    // A picture left by the previous mischief would otherwise be judged as this one's.
    std::filesystem::remove("out.svg");
    return host_.import(attack(GetParam(), mischief));
  }

  TestHost host_{SVG_WRITER};
  int patience_ = 0;
};

TEST_P(Callback, SurvivesEveryMischief) {
  // Shows that the site reaches hook at all. Without this the mischiefs below could pass without
  // having been run.
  ASSERT_NE(run("signalerror"), VEK_OK) << "the procedure is never run";
  for (const char* mischief : kMischiefs) {
    const int32_t result = run(mischief);
    // A failure is reported exactly once, while a success or a cancellation reports nothing.
    EXPECT_EQ(host_.errors.size(), result == VEK_OK || result == VEK_ERROR_CANCELLED ? 0 : 1) << mischief;
    EXPECT_TRUE(!std::filesystem::exists("out.svg") || is_whole(read_file("out.svg"))) << mischief;
  }
  // An empty hook must import without error after all the mischiefs on the same host, which shows
  // that they left nothing behind and that the site's own program is valid.
  EXPECT_EQ(run(""), VEK_OK) << testing::PrintToString(host_.errors);
}

INSTANTIATE_TEST_SUITE_P(Hostile, Callback, testing::ValuesIn(kSites), testing::PrintToStringParamName());

// Each would hold about a gigabyte. What follows in the same library needs the room back.
TEST(Hostile, CannotPileUpMemoryOutsideVirtualMemory) {
  const std::string long_path = "0 0 moveto 50000 { 9 0 lineto 0 9 lineto } repeat ";
  const std::string kPiles[] = {
      "/s 65535 string def 2000 { s 0 s /SubFileDecode filter pop } repeat",
      "2500 { () << /Columns 1048576 >> /CCITTFaxDecode filter pop } repeat",
      "500 { () << /Columns 65500 /Rows 9 /Colors 4 >> /DCTEncode filter pop } repeat",
      long_path + "800 { gstate pop 0 0 moveto } repeat",
      type1_font("/a " + charstring("0 9 hsbw 9 hlineto")) +
          "setfont 0 0 moveto 65535 string dup 0 97 put false charpath 15000 { gstate pop 0 0 moveto } repeat",
  };
  TestHost host;
  for (const std::string& pile : kPiles) EXPECT_NE(host.import(in_device_space(pile)), VEK_OK) << pile;
  // It is room that is limited and not the number of filters: these 40000 small ones, two a turn,
  // must still be accepted.
  EXPECT_EQ(host.import(in_device_space("20000 { (41>) /ASCIIHexDecode filter /RunLengthDecode filter pop } repeat")),
            VEK_OK);
}

TEST(Hostile, CannotMultiplyAPathOnItsWayToThePicture) {
  TestHost host(SVG_WRITER);
  for (const char* program : {
           "0 0 moveto 200000 { 1e9 1e9 -1e9 -1e9 0 0 curveto } repeat fill",
           "0 0 moveto 300000 { 9 0 lineto 0 9 lineto } repeat 4 { clip } repeat",
       }) {
    // The curves go far beyond the writer's range, and clip leaves the current path in place, so
    // the second program adds its 600000 lines as a clip four times. Both must end with this very
    // code, not just fail.
    EXPECT_EQ(host.import(in_device_space(program)), VEK_ERROR_NO_RESOURCES) << program;
  }
}

// Counting the questions shows a step that is too heavy for its share, however fast the machine is.
TEST(Hostile, HeavyStepsAskTheHostOften) {
  constexpr int kSteps = 100;
  TestHost host;
  int questions = 0;
  // Counts and never cancels, as the count is at least 1 when it is compared.
  host.wants_to_cancel = [&] { return ++questions == 0; };
  const auto questions_for = [&](const std::string& setup, const std::string& step, int count) {
    questions = 0;
    EXPECT_EQ(host.import(in_device_space(setup + " " + std::to_string(count) + " { " + step + " } repeat")), VEK_OK);
    return questions;
  };
  // In the second case sixteen dictionaries hold a key that differs from s only in its last byte,
  // so the comparison finds no early difference to stop at.
  const std::pair<std::string, std::string> kCases[] = {
      {"/s 65535 string def", "s 0 s /SubFileDecode filter closefile"},
      {"/s 65535 string def 16 { 1 dict begin s 1 def } repeat s 65534 1 put", "s where pop"},
  };
  for (const auto& [setup, step] : kCases) {
    // The run with no steps takes away the questions that the setup and the import itself cause.
    // For 100 steps at least 50 must remain, one for every two steps.
    EXPECT_GE(questions_for(setup, step, kSteps) - questions_for(setup, step, 0), kSteps / 2) << step;
  }
}

}  // namespace
