/*
 * Runs whole imports against a simulated host and checks what the host and the writer see: the
 * order of calls, the pages, the extent of the picture, progress, errors and raw PostScript. The
 * tests arrange settings, the input source or the writer's answers on a TestHost, import a
 * document and then look at the result code, the reported errors and the recorded calls. Many
 * tables run on one host, so they also check that an import, even a failed one, leaves nothing
 * that disturbs the next. Settings stay in force until they are changed.
 */
#include <cstring>
#include <filesystem>

#include "tests/filter/test_host.h"
#include "tests/support/scratch_folder.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The spaces at both ends let it be joined to other program text.
const std::string kMark = " 0 0 9 9 rectfill ";
// Drawn in device space, so its coordinates reach the writer as the same numbers.
const std::string kLine = in_device_space("1 2 moveto 3 4 lineto stroke");

// The numbers of the pages whose pictures were completed.
std::string finished_pages(const TestHost& host) {
  // A page is added only when its EndPicture arrives, so a picture that was begun and abandoned is
  // left out.
  std::string pages, begun;
  for (const std::string& call : host.calls({"BeginPicture", "EndPicture"})) {
    if (call == "EndPicture") pages += begun;
    // Takes the character before the closing parenthesis, as in BeginPicture (Page 2), so it works
    // for pages 1 to 9. After an EndPicture it holds a stray letter, which the next BeginPicture
    // replaces.
    begun = call.substr(call.size() - 2, 1);
  }
  return pages;
}

TEST(Import, CallsTheWriterInTheAgreedOrder) {
  TestHost host;
  host.params.host_strings[1] = "note";
  // The box of 612 by 792 points becomes 3400 by 4400 units, at 400 units to the inch. The scale
  // of 0.0635 below is the size of such a unit in millimetres, 25.4 / 400.
  ASSERT_EQ(host.import("%!\n%%BoundingBox: 0 0 612 792\n"), VEK_OK);
  const Lines& calls = host.recording.calls;
  // The 17 calls at the beginning and the 4 at the end are compared below, so with more than 21
  // the two ranges stay inside the list and apart.
  ASSERT_GT(calls.size(), 21u);
  EXPECT_THAT(
      Lines(calls.begin(), calls.begin() + 17),
      ElementsAre("Slot316 () (note) ()", "Open (out.svg) (first)", "Slot305 (out.svg)", "Slot29 0",
                  "FontList 32 (Symbol:ZapfDingbats)", "Slot252 1", "BeginPicture (Page 1)", "VdcExtent 0,0 3400,4400",
                  "ScalingMode 1 0.0635", "Viewport 0,0 3400,4400", "Slot53 3", "BeginPictureBody", "LineCap 0",
                  "LineJoin 0", "InteriorStyle 1", "Slot165 1 0", "EscapeInquiry 223"));
  EXPECT_THAT(Lines(calls.end() - 4, calls.end()), ElementsAre("EndPicture", "Close", "CloseFinal", "Terminate"));
  for (const char* global : {"G_Interp", "G_Opts", "G_Dvid", "lpMetafile", "psc"}) {
    // Once the import is over, these globals of the filter must not point at anything that
    // belonged to it.
    EXPECT_EQ(*host.symbol<void**>(global), nullptr) << global;
  }
}

TEST(Import, ReadsAMemoryHandle) {
  TestHost host;
  // A Ctrl-Z after the program, the DOS mark for the end of a file, must do no harm.
  const std::string marked = kLine + '\x1a';
  const OwnedHandle memory(GlobalAlloc(VEK_MEMORY_FLAGS, marked.size()));
  marked.copy(lock_as<char>(memory.get()), marked.size());
  host.status.input = memory.get();
  // Measuring takes a pass of its own, so the memory has to be read from the beginning a second
  // time.
  host.setup().options.box_mode = VEK_BOX_COMPUTE_ALWAYS;
  EXPECT_EQ(host.import_named(""), VEK_OK);
  EXPECT_THAT(host.calls({"VdcExtent", "Polyline"}), ElementsAre("VdcExtent 0,0 400,400", "Polyline 1,2 3,4"));
  EXPECT_EQ(*host.symbol<void**>("lpMetafile"), nullptr);
}

// Serves the file whose name is the host's instance, whatever name is asked for.
intptr_t serve_other_file(intptr_t instance, int message, intptr_t first, intptr_t second) {
  // Has a meaning only once the file is open: for ULOIO_OPEN the instance is a file name, and for
  // the other messages it is the FILE pointer that opening returned.
  auto* file = reinterpret_cast<FILE*>(instance);
  switch (message) {
    case ULOIO_OPEN: return reinterpret_cast<intptr_t>(std::fopen(reinterpret_cast<const char*>(instance), "rb"));
    case ULOIO_READ: return std::fread(reinterpret_cast<void*>(first), 1, second, file);
    // The offset comes by pointer and the origin by value. The new position is returned, or -1 if
    // the seek fails.
    case ULOIO_SEEK: return std::fseek(file, *reinterpret_cast<int32_t*>(first), second) ? -1 : std::ftell(file);
    case ULOIO_CLOSE: return std::fclose(file);
    default: return -1;
  }
}

TEST(Import, ReadsThroughTheHostsProcedure) {
  TestHost host;
  write_file("served.ps", kLine);
  host.params.io_instance = reinterpret_cast<intptr_t>("served.ps");
  host.escape(VEK_ESCAPE_IO_PROC, VEK_ESCAPE_WORD_SIZE, reinterpret_cast<void*>(serve_other_file));
  host.setup().options.send_postscript = 1;
  host.recording.accepts_raw_postscript = true;
  // The file that is named holds only a comment, so the line below can have come only through the
  // procedure. The raw PostScript must come from the same place.
  EXPECT_EQ(host.import("% not this one"), VEK_OK);
  EXPECT_THAT(host.calls({"VdcExtent", "Polyline"}), ElementsAre("VdcExtent 0,0 400,400", "Polyline 1,2 3,4"));
  EXPECT_EQ(host.recording.raw_data, kLine);
}

TEST(Import, GivesEachWantedPageItsPicture) {
  // A blank page at the end gets a picture only if %%Pages counts it: two showpages after marks
  // give page 1 alone, three under %%Pages: 3 give 123. Setting a colour, clip or font marks
  // nothing and opens no page, but marks after the last showpage do. An empty selection means all
  // pages, the order of a selection does not matter, and one that matches no page still succeeds.
  const struct {
    std::string document;
    std::vector<uint32_t> selection;
    const char* pages;
  } cases[] = {
      {"% nothing", {}, "1"},
      {kMark, {}, "1"},
      {kMark + "erasepage" + kMark + "showpage showpage", {}, "1"},
      {"%%Pages: 3\nshowpage showpage showpage", {}, "123"},
      {"%%Pages: 3\nshowpage showpage 1 setgray 0 0 9 9 rectclip /Courier 9 selectfont", {}, "12"},
      {"%%Pages: 3\n3 {" + kMark + "showpage } repeat", {3, 2}, "23"},
      {"3 {" + kMark + "showpage } repeat" + kMark, {}, "1234"},
      {"4 {" + kMark + "showpage } repeat", {3}, "3"},
      {"showpage 0 0 moveto (a) show showpage 1 1 8 matrix (a) image", {}, "123"},
      {"0 0 moveto (a) show 1 1 8 matrix (a) image" + kMark, {2}, ""},
  };
  TestHost host;
  for (const auto& each : cases) {
    host.select_pages(each.selection);
    EXPECT_EQ(host.import(each.document), VEK_OK) << each.document;
    EXPECT_EQ(finished_pages(host), each.pages) << each.document;
    // Compares the pictures begun with the pages finished, so a picture that was opened and never
    // ended is noticed.
    EXPECT_EQ(host.calls({"BeginPicture"}).size(), std::strlen(each.pages)) << each.document;
  }
}

TEST(Import, ALatePictureGetsTheClipAndFontInForce) {
  TestHost host;
  host.select_pages({2});
  // Page 1 is not wanted, so nothing is sent while the font and clip are set. Unlike showpage,
  // copypage keeps the graphics state, and both must be sent when page 2 opens its picture.
  EXPECT_THAT(host.draw("/Courier 100 selectfont 10 20 290 380 rectclip copypage 0 0 moveto (a) show",
                        {"BeginPicture", "ClipRectangle", "TextFontIndex", "CharHeight", "Text"}),
              ElementsAre("BeginPicture (Page 2)", "ClipRectangle 9,19 301,401", "TextFontIndex 1",
                          testing::AnyOf("CharHeight 70", "CharHeight 71"), "Text 0,0 (a) 1"));
}

TEST(Import, TakesTheExtentFromTheCommentOrTheMarks) {
  // With this matrix a user unit is a device unit, so the numbers of the program can be compared
  // with the extent directly.
  const std::string comment = "%%BoundingBox: 0 0 72 72\n", device = "[1 0 0 1 0 0] setmatrix ";
  const std::string inside = device + "10 20 30 40 rectfill", outside = device + "10 20 900 40 rectfill";
  // Mode 5066 takes the comment or else the full 4400 by 4400, and 5067 takes the comment or else
  // the marks. Mode 5068 measures in spite of a comment, but keeps the comment's box when the
  // marks lie inside it. In the case with rectclip the box of the line is cut, not the line: at x
  // = 50 the line is still near y = 9, yet the extent goes up to 21. The width of 6000 points
  // would be 33333 units and stops at 32767.
  const struct {
    uint16_t mode;
    std::string document;
    std::string extent;
  } cases[] = {
      {5066, inside, "0,0 4400,4400"},
      {5066, comment + outside, "0,0 400,400"},
      {5067, comment + outside, "0,0 400,400"},
      {5067, inside, "10,20 40,60"},
      {5067, "% no marks", "0,0 4400,4400"},
      {5067, device + "/Courier 48.5 selectfont 1000 1000 moveto (a) show", "1000,951 1048,1048"},
      {5067, device + "/Courier 100.5 selectfont 0 0 moveto 500 200 (ab) ashow", "0,-100 620,295"},
      {5067, device + "5 6 translate 1 1 8 [.1 0 0 .1 0 0] (a) image", "5,6 15,16"},
      {5067, device + "0 0 50 50 rectclip 9 9 moveto 1e6 20 lineto stroke", "8,8 50,21"},
      {5067, "0 0 6000 72 rectfill", "0,0 32767,400"},
      {5067, device + "9 9 moveto 1e38 -1e38 lineto stroke", "8,-32768 32767,10"},
      {5068, comment + inside, "0,0 400,400"},
      {5068, comment + outside, "10,20 910,60"},
  };
  TestHost host;
  for (const auto& each : cases) {
    host.setup().options.box_mode = each.mode;
    EXPECT_EQ(host.import(each.document), VEK_OK) << each.document;
    EXPECT_THAT(host.calls({"VdcExtent"}), ElementsAre("VdcExtent " + each.extent)) << each.document;
  }
}

// A TIFF converter fits its picture into the imageable area, which it finds by comparing its clip with PageSize.
// A measured page holds the whole ink of its strokes: half the width around every point, and the reach of square caps
// and of the miters that the pictures draw, all in device units.
TEST(Import, MeasuresTheWholeInkOfStrokes) {
  const std::string device = "[1 0 0 1 0 0] setmatrix 20 setlinewidth ";
  // Half the width is 10, so the plain margin gives 90 to 210. A square cap on a diagonal reaches
  // 10 * 1.414 = 14.1 along each axis, which is rounded outwards to 85 and 215.
  const std::string diagonal = " 100 100 moveto 200 200 lineto stroke";
  // The angle at 200,100 is 21.8 degrees. A miter there reaches 10 / tan(10.9 degrees) = 51.9 to
  // the right, hence 252, while round and bevelled joins stay at 210.
  const std::string corner = " 100 100 moveto 200 100 lineto 100 140 lineto stroke";
  // The angle is 11.3 degrees and the miter would be 10.15 times the line width, just above
  // PostScript's default limit of 10, so the corner is bevelled. Raising the limit in the program
  // does not change the result.
  const std::string sharp = " 100 100 moveto 200 100 lineto 100 120 lineto stroke";
  // Closed, it has a miter at each corner and reaches 57, 343 and 162. Open, its two ends have no
  // join, so only the corner at 300,100 goes beyond the plain margin.
  const std::string triangle = " 100 100 moveto 300 100 lineto 200 150 lineto";
  // A curve is measured by its control points: the one below rises only to y = 250, but its extent
  // goes to 300 + 10.
  const struct {
    uint16_t mode;
    std::string document;
    std::string extent;
  } cases[] = {
      {5067, device + "0 setlinecap" + diagonal, "90,90 210,210"},
      {5067, device + "1 setlinecap" + diagonal, "90,90 210,210"},
      {5067, device + "2 setlinecap" + diagonal, "85,85 215,215"},
      {5067, device + "2 2 scale 10 setlinewidth 2 setlinecap 50 50 moveto 100 50 lineto stroke", "90,90 210,110"},
      {5067, device + "0 setlinejoin" + corner, "90,90 252,150"},
      {5067, device + "1 setlinejoin" + corner, "90,90 210,150"},
      {5067, device + "2 setlinejoin" + corner, "90,90 210,150"},
      {5067, device + "0 setlinejoin" + sharp, "90,90 210,130"},
      {5067, device + "0 setlinejoin 100 setmiterlimit" + sharp, "90,90 210,130"},
      {5067, device + "0 setlinejoin" + triangle + " closepath stroke", "57,90 343,162"},
      {5067, device + "0 setlinejoin" + triangle + " stroke", "90,90 343,160"},
      {5067, device + "2 setlinecap 0 setlinejoin 100 100 moveto 100 300 300 300 300 100 curveto stroke",
       "90,90 310,310"},
      {5067, device + "2 setlinecap 100 100 moveto 100 100 lineto stroke", "90,90 110,110"},
      {5067, "1 0 0 setrgbcolor 20 setlinewidth 50 50 100 100 rectstroke showpage", "221,221 889,889"},
      {5068, "%%BoundingBox: 0 0 36 36\n" + device + diagonal, "90,90 210,210"},
      {5067, "%%BoundingBox: 0 0 36 36\n" + device + diagonal, "0,0 200,200"},
  };
  TestHost host;
  for (const auto& each : cases) {
    host.setup().options.box_mode = each.mode;
    EXPECT_EQ(host.import(each.document), VEK_OK) << each.document;
    EXPECT_THAT(host.calls({"VdcExtent"}), ElementsAre("VdcExtent " + each.extent)) << each.document;
  }
}

TEST(Import, GivesThePageTheSizeOfTheCommentsBox) {
  // Draws from the origin to the corner of PageSize. A box of 200 by 100 points gives 1111.1 by
  // 555.5 units, sent as 1111,555.
  const std::string size = "newpath 0 0 moveto currentpagedevice /PageSize get aload pop lineto stroke ";
  // The upper right corner is on top of the stack, so the line runs from there to the lower left.
  const std::string clip = "clippath pathbbox newpath moveto lineto stroke ";
  // Takes the smaller of the ratios of the clip to PageSize, in height and in width, and draws a
  // diagonal of 72 times that. A clip that fills the page gives 72 points, or 400 units.
  const std::string fit =
      "clippath pathbbox 3 -1 roll sub 3 1 roll exch sub exch currentpagedevice /PageSize get aload pop "
      "3 -1 roll exch div 3 1 roll div 2 copy gt { exch } if pop 72 mul dup newpath 0 0 moveto lineto stroke ";
  const struct {
    uint16_t mode;
    std::string document;
    const char* line;
  } cases[] = {
      {5066, "%%BoundingBox: 0 0 200 100\n" + size, "Polyline 0,0 1111,555"},
      {5066, "%%BoundingBox: 0 0 200 100\n" + clip, "Polyline 1111,555 0,0"},
      {5066, "%%BoundingBox: 10 20 210 70\n" + size, "Polyline 0,0 1111,277"},
      {5066, "%%BoundingBox: 10 20 210 70\n" + fit, "Polyline 0,0 398,398"},  // the clip lies on the device grid
      {5066, "%%BoundingBox: 0 0 612 792\n" + fit, "Polyline 0,0 400,400"},
      {5066, size, "Polyline 0,0 4400,4400"},
      {5067, size, "Polyline 0,0 4400,4400"},
      {5068, "%%BoundingBox: 0 0 200 100\n" + size, "Polyline 0,0 1111,555"},
  };
  TestHost host;
  for (const auto& each : cases) {
    host.setup().options.box_mode = each.mode;
    EXPECT_EQ(host.import(each.document), VEK_OK) << each.document;
    EXPECT_THAT(host.calls({"Polyline"}), ElementsAre(each.line)) << each.document;
  }
}

TEST(Import, CountsPagesInTheFirstPassAndGivesEachPassHalfTheProgress) {
  TestHost host;
  host.setup().options.box_mode = VEK_BOX_COMPUTE_ALWAYS;
  // The spaces make the pages long enough for progress to be reported in the middle of each pass.
  const std::string page = std::string(100000, ' ') + "showpage\n";
  EXPECT_EQ(host.import(page + page + page), VEK_OK);
  // These pages are blank and no %%Pages announces them. They get their pictures because the first
  // pass has counted them.
  EXPECT_EQ(finished_pages(host), "123");
  EXPECT_TRUE(std::ranges::is_sorted(host.progress));
  // A value from the middle of each half is wanted, with room around it, since the exact steps
  // depend on how the input is read.
  EXPECT_THAT(host.progress, testing::Contains(testing::AllOf(testing::Gt(10), testing::Lt(45))));
  EXPECT_THAT(host.progress, testing::Contains(testing::AllOf(testing::Gt(60), testing::Lt(95))));
  EXPECT_GE(host.progress.back(), 99);
}

TEST(Import, ReportsEachFailureOnceAndKeepsThePageItCutShort) {
  // A page that fails after its picture has begun is still completed, as page 2 before shfill. The
  // idiv case has no box, so it fails while it is being measured and no picture is begun. A box
  // 6000 points wide would need 33333 units and is refused. The DOS headers contain zero bytes, so
  // their length is given: 12 for the header and 5 for the text.
  const struct {
    std::string document;
    int result;
    const char* error;
    const char* pages;
  } cases[] = {
      {"", 7, "14", ""},
      // DOS EPS files whose PostScript section is empty, or lies past their end
      {std::string("\xC5\xD0\xD3\xC6\x0C\0\0\0\0\0\0\0%!PS\n", 17), 7, "14", ""},
      {std::string("\xC5\xD0\xD3\xC6\x00\x10\0\0\x05\0\0\0%!PS\n", 17), 7, "14", ""},
      {"%%BoundingBox: 0 0 72 72\n" + kMark + "showpage" + kMark + "shfill", 1, "14 undefined shfill", "12"},
      {"%%BoundingBox: 0 0 72 72\n" + kMark + "showpage shfill", 1, "14 undefined shfill", "1"},
      {kMark + "1 0 idiv", 1, "14 undefinedresult idiv", ""},
      {"%%BoundingBox: 0 0 72 72\n" + kMark + "{ 65535 array pop } loop", 1, "14 VMerror array", "1"},
      {"%%BoundingBox: 0 0 6000 72\n", 1, "14 limitcheck BoundingBox", ""},
  };
  TestHost host;
  host.setup().options.box_mode = VEK_BOX_COMPUTE_IF_MISSING;
  for (const auto& each : cases) {
    EXPECT_EQ(host.import(each.document), each.result) << each.document;
    EXPECT_THAT(host.errors, ElementsAre(each.error));
    EXPECT_EQ(finished_pages(host), each.pages);
  }
  EXPECT_EQ(host.import_named("missing.ps"), 7);
  // The host that has seen all these failures must still import a sound document.
  EXPECT_THAT(host.draw("1 2 moveto 3 4 lineto stroke", {"Polyline"}), ElementsAre("Polyline 1,2 3,4"));
}

// The report says what the user should know beyond the error: a kind of data that vek does not read, a limit that a
// stack reached in whatever procedure filled it last, and how files are granted.
TEST(Import, NotesWhatTheUserShouldKnowOfAFailure) {
  const std::string missing = std::filesystem::temp_directory_path() / "vek-no-such-folder";
  // A note belongs to the error that ends the import: the filter that fails under stopped leaves
  // none on the later idiv. An unknown filter such as Foo gets no note either. The two spaces
  // after the stack errors stand around an empty operator name.
  const struct {
    const char* granted;  // VEK_FILE_DIR
    std::string document;
    const char* error;
  } cases[] = {
      {nullptr, "currentfile /FlateDecode filter", "14 ioerror filter (vek does not read FlateDecode data)"},
      {nullptr, "(x) /FlateEncode filter", "14 ioerror filter (vek does not write FlateEncode data)"},
      {nullptr, "currentfile /LZWDecode filter", "14 undefined filter (vek does not read LZWDecode data)"},
      {nullptr, "currentfile /Foo filter", "14 undefined filter"},
      {nullptr, "{ currentfile /FlateDecode filter } stopped 1 0 idiv", "14 undefinedresult idiv"},
      {nullptr, "%PDF-1.4\n1 0 obj", "14 undefined obj (this is a PDF file, which vek does not read)"},
      {nullptr, "/g { 0 } def 3000 { g } repeat", "14 stackoverflow  (the operand stack holds at most 2000 objects)"},
      {nullptr, "/f { f } def f", "14 execstackoverflow  (the execution stack holds at most 250 entries)"},
      {nullptr, "30 { 1 dict begin } repeat",
       "14 dictstackoverflow  (the dictionary stack holds at most 20 dictionaries)"},
      {nullptr, "(x) (w) file",
       "14 invalidfileaccess file (files are granted with VEK_FILE_DIR, and no folder is granted)"},
      {nullptr, "(x) (r) file",
       "14 invalidfileaccess file (files are granted with VEK_FILE_DIR, and no folder is granted)"},
      {nullptr, "(x) deletefile",
       "14 invalidfileaccess deletefile (files are granted with VEK_FILE_DIR, and no folder is granted)"},
      {missing.c_str(), "(x) (w) file",
       "14 undefinedfilename file (files are granted with VEK_FILE_DIR, and its folder does not exist)"},
      {".", "(x) (r) file", "14 undefinedfilename file"},
      {nullptr, "(%stdout) (w) file read", "14 invalidfileaccess read"},
  };
  TestHost host;
  for (const auto& each : cases) {
    // Lives for one round only, so a folder granted to one case is not granted to the next. It has
    // to outlive the import.
    const ScopedVariable grant("VEK_FILE_DIR", each.granted);
    EXPECT_EQ(host.import(each.document), 1) << each.document;
    EXPECT_THAT(host.errors, ElementsAre(each.error)) << each.document;
  }
}

TEST(Import, FailsWhenTheInterpreterCannotStart) {
  TestHost host;
  // Placed in the folder of the settings file that the setup below uses, so the interpreter meets
  // it when it starts.
  write_file("settings/fi.dat", "\xff\xff");
  write_file("settings/test.ini", "[Test]\nDriver=x\n");
  ASSERT_TRUE(host.create_setup("settings/test.ini", "Test"));
  EXPECT_EQ(host.import(kLine), 1);
  EXPECT_THAT(host.errors, ElementsAre("10"));
  // With the usual setup the same host must work again, so the failed start may leave nothing
  // behind.
  ASSERT_TRUE(host.create_setup());
  EXPECT_EQ(host.import(kLine), VEK_OK);
}

TEST(Import, RefusesNamesThatWouldBeCut) {
  TestHost host;
  // A name of 143 characters is the longest that is accepted, for the input as well as for the
  // output; with one more, the import ends before the writer is called.
  const std::string longest(143, 'n');
  write_file(longest, kLine);
  EXPECT_EQ(host.import_named(longest, longest), VEK_OK);
  EXPECT_EQ(host.import_named(longest + "x"), 7);
  EXPECT_EQ(host.import_named(longest, longest + "x"), 7);
  EXPECT_THAT(host.errors, ElementsAre("14 limitcheck " + longest + "x"));
  EXPECT_THAT(host.recording.calls, IsEmpty());
}

TEST(Import, EndsOnACancellationWhateverTheDocumentDoes) {
  TestHost host;
  // The second program catches whatever stops its inner loop and goes on, so the cancellation must
  // get past stopped.
  for (const std::string& program : Lines{"{ } loop", "{ { {" + kMark + "} loop } stopped pop clear } loop"}) {
    int asked = 0;
    // Says yes once only, at the 300th question. The filter has to remember it, since later
    // questions are answered with no.
    host.wants_to_cancel = [&] { return ++asked == 300; };
    EXPECT_EQ(host.import("showpage" + kMark + program), VEK_ERROR_CANCELLED) << program;
    EXPECT_THAT(host.errors, IsEmpty());
    // Page 2 has marks but is not completed, unlike a page that is cut short by an error.
    EXPECT_EQ(finished_pages(host), "1");
  }
  // Asking to cancel is not enough: the host declines to confirm it, and the import runs to its
  // end.
  host.wants_to_cancel = [] { return true; };
  host.confirms_cancelling = false;
  EXPECT_EQ(host.import(kLine), VEK_OK);
}

TEST(Import, ReportsAWriterErrorOnceUnderItsOwnCode) {
  TestHost host;
  host.recording.failure = 303;
  for (const char* slot : {"Open", "Slot305", "BeginPicture", "BeginPictureBody", "Polyline", "EndPicture", "Close"}) {
    host.recording.failing_slot = slot;
    // The program catches errors and tries three times, yet the writer's error must end the import
    // and be reported once, whichever call it comes from.
    EXPECT_EQ(host.import("3 { { 0 0 9 9 rectstroke showpage } stopped pop } repeat"), 15) << slot;
    EXPECT_THAT(host.errors, ElementsAre("15")) << slot;
  }
  host.recording.failing_slot = "Close";
  // This code from Close has a result of its own and no message.
  host.recording.failure = 901;
  EXPECT_EQ(host.import(kLine), 61);
  EXPECT_THAT(host.errors, IsEmpty());
  // Close still fails with 901 here, but the result of the final call takes precedence and is
  // reported.
  host.recording.final_result = 20;
  EXPECT_EQ(host.import(kLine), 65);
  EXPECT_THAT(host.errors, ElementsAre("65"));
  host.recording.open_result = 168;
  EXPECT_EQ(host.import(kLine), 25);
  EXPECT_THAT(host.calls({"BeginPicture"}), IsEmpty());
}

TEST(Import, LooksPastAHarmlessWriterError) {
  TestHost host;
  host.recording.harmless_slot = "Slot165";
  EXPECT_EQ(host.import(kLine), VEK_OK);
  // The harmless error is still being returned, and must not hide the real one that follows.
  host.recording.failing_slot = "Polyline";
  host.recording.failure = 303;
  EXPECT_EQ(host.import(kLine), 15);
  EXPECT_THAT(host.errors, ElementsAre("15"));
}

TEST(Import, PrefersTheWriterBesideTheFilterToAPlantedOne) {
  TestHost host;
  // Has the writer's name but cannot be loaded, so the import succeeds only if the file in the
  // working folder is passed over.
  write_file("kzunx2.flt", "not a library");
  EXPECT_EQ(host.import(kLine), VEK_OK);
}

TEST(Import, SearchesForAWriterThatIsNotBesideTheFilter) {
  TestHost host(nullptr);
  // Set while the program is running, when the system's loader no longer looks at it, so the
  // filter has to search the list itself. The folder does not exist yet, and the first import
  // finds no writer.
  const ScopedVariable search_list("LD_LIBRARY_PATH", "elsewhere");
  EXPECT_EQ(host.import(kLine), 27);
  EXPECT_THAT(host.errors, ElementsAre("27"));
  std::filesystem::create_directory("elsewhere");
  std::filesystem::create_symlink(SVG_WRITER, "elsewhere/kzunx2.flt");
  EXPECT_EQ(host.import(kLine), VEK_OK);
  EXPECT_THAT(read_file("out.svg"), HasSubstr("<path"));
}

TEST(RawPostScript, GoesToAWriterThatWantsItWhenTheHostDoesToo) {
  TestHost host;
  // The length is 3 + 30 + 1502 = 1535 bytes, sent below as 1024 and 511. The box is rounded
  // outwards, from -1.5 to -2 and from 72.5 to 73.
  const std::string document = "%!\n%%BoundingBox: -1.5 0 72.5 72\n%" + std::string(1500, 'x') + "\n";
  const auto raw_data_of = [&](const std::string& input) {
    EXPECT_EQ(host.import(input), VEK_OK);
    return host.recording.raw_data;
  };
  host.use_profile("SendPostScript=Yes\n");
  // The host wants raw data but the writer does not accept it, so none is sent.
  EXPECT_EQ(raw_data_of(document), "");
  host.recording.accepts_raw_postscript = true;
  EXPECT_EQ(raw_data_of(document), document);
  EXPECT_THAT(host.calls({"RawDataBegin", "RawData", "RawDataEnd"}),
              ElementsAre("RawDataBegin -2,0 73,72 1535 224", "RawData 1024", "RawData 511", "RawDataEnd"));

  // A DOS EPS header: the PostScript starts at byte 30, after these 12 and 18 of padding, and is
  // 0x5FF = 1535 bytes long. What lies around it must not be sent.
  const std::string header("\xC5\xD0\xD3\xC6\x1E\0\0\0\xFF\x05\0\0", 12);
  EXPECT_EQ(raw_data_of(header + std::string(18, '\0') + document + "a preview"), document);
  // Without a box in the document there is nothing to place the data by, and it is not sent.
  EXPECT_EQ(raw_data_of("%%Pages: 2\n"), "");
  host.use_profile("");
  EXPECT_EQ(raw_data_of(document), "");
}

}  // namespace
