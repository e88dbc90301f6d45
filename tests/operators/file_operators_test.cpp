#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "interp/file_support.h"
#include "interp/object_utilities.h"
#include "operators/interpreter.h"
#include "streams/memory_stream.h"
#include "tests/support/encryption.h"
#include "tests/support/postscript.h"
#include "tests/support/published_import.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kRefused = "error: invalidfileaccess";

// The working directory holds the user's secret, the granted directory and the search path.
class Files : public testing::Test {
 protected:
  Files() {
    write_file("secret.txt", "(secret)");
    write_file("granted/note.ps", "(note)");
    write_file("granted/inner/deep.ps", "(deep)");
    write_file("library/shared.ps", "(shared)");
    for (const fs::path folder : {"granted", "library"}) {
      fs::create_symlink("../secret.txt", folder / "link");
      fs::create_symlink("../planted.txt", folder / "dangling");
      fs::create_directory_symlink("..", folder / "up");
    }
  }

  // Runs a program with `f` open on a file of these bytes.
  std::string reading(std::string_view bytes, const std::string& program) {
    write_file("granted/data", bytes);
    return run_postscript("/f (data) (r) file def " + program, granting).text;
  }

  // What a program writes to `f`.
  std::string written_by(const std::string& program) {
    EXPECT_EQ(run_postscript("/f (out) (w) file def " + program + " f closefile", granting).text, "");
    return read_file("granted/out");
  }

  const ScratchFolder scratch;
  const ScopedVariable no_grant{"VEK_FILE_DIR", nullptr};
  const std::string root = fs::current_path();
  const std::string granted = root + "/granted";
  const std::string library = root + "/library/";
  const RunSetup searching{.settings = [this](PsContext& context) { context.search_path = library.c_str(); }};
  const RunSetup granting{.settings = [this](PsContext& context) {
    context.search_path = library.c_str();
    context.file_directory = granted.c_str();
  }};
};

void expect_refusals(const std::string& name, const RunSetup& setup) {
  const std::string string = "(" + name + ") ";
  expect_results(
      {
          {string + "(r) file", kRefused},
          {string + "(w) file", kRefused},
          {string + "(a+) file", kRefused},
          {string + "run", kRefused},
          {string + "deletefile", kRefused},
          {string + "(other) renamefile", kRefused},
          {"(note.ps) " + string + "renamefile", kRefused},
          {string + "status", "false"},
      },
      setup);
}

TEST_F(Files, AreOutOfReachByDefault) {
  for (const std::string& name : {"secret.txt"s, root + "/secret.txt", "missing"s, "stdin"s, "stdout"s, "link"s}) {
    expect_refusals(name, searching);
  }
  expect_results({{"(*) {} 99 string filenameforall", ""}, {"(shared.ps) (r+) file", kRefused}}, searching);
  EXPECT_EQ(read_file("secret.txt"), "(secret)");
}

TEST_F(Files, OutsideTheGrantedDirectoryStayOutOfReach) {
  write_file("granted-too/near.txt", "");
  for (const std::string& name : {"../secret.txt"s, "inner/../../secret.txt"s, granted + "/../secret.txt", "link"s,
                                  "dangling"s, "up/secret.txt"s, "note.ps\\000x"s, granted + "-too/near.txt"}) {
    expect_refusals(name, granting);
  }
  for (const std::string& pattern : {"../*"s, "up/*"s, "/*"s, root + "/*"}) {
    expect_results({{"(" + pattern + ") {} 99 string filenameforall", ""}}, granting);
  }
  EXPECT_EQ(read_file("secret.txt"), "(secret)");
  EXPECT_FALSE(fs::exists("planted.txt"));
}

// The search path serves the interpreter's own files. It may be a folder of the user's, such as the one that holds the
// profile, so what else lies there is as far out of reach as any other file.
TEST_F(Files, BehindOrBesideTheSearchPrefixStayOutOfReach) {
  const std::string prefix = root + "/library";
  const RunSetup setup{.settings = [&](PsContext& context) { context.search_path = prefix.c_str(); }};
  for (const std::string& name : {root + "/secret.txt", library + "shared.ps", "shared.ps"s}) {
    expect_refusals(name, setup);
    expect_refusals(name, searching);
  }
  expect_results({{"(shared.ps) (r) file", "error: undefinedfilename"}}, granting);
}

TEST_F(Files, ThatTheEmbedderChoseCanBeRead) {
  const PublishedImport import("secret.txt");
  expect_results(
      {
          {"(secret.txt) run (sysdict.dat) (r) file token", "(secret) 0 true"},
          {"(secret.txt) (w) file", kRefused},
      },
      searching);
}

TEST_F(Files, OfFontsCanBeReadOnceAllowed) {
  const RunSetup setup{.capabilities = [this](DevCaps&) { allow_font_file(root + "/secret.txt"); }};
  expect_results({{"(" + root + "/secret.txt) run", "(secret)"}, {"(" + root + "/secret.txt) (w) file", kRefused}},
                 setup);
}

TEST_F(Files, InTheGrantedDirectoryCanBeUsedInEveryWay) {
  ASSERT_EQ(mkfifo("granted/pipe", 0600), 0);
  expect_results(
      {
          {"(note.ps) run (" + granted + "/inner/deep.ps) run (note.ps) status", "(note) (deep) 6 6 0 0 true"},
          {"(stdout) (w) file dup (1) writestring closefile (stdout) (a) file dup 50 write closefile (stdout) run",
           "12"},
          {"(stdout) (inner/moved) renamefile (inner/moved) run (inner/moved) deletefile (stdout) status", "12 false"},
          {"(secret.txt) run", "error: undefinedfilename"},
          {"(inner/moved) deletefile", "error: undefinedfilename"},
          {"(missing) (other) renamefile", "error: undefinedfilename"},
          {"(pipe) (r) file", "error: undefinedfilename"},
          {"(pipe) (a+) file", "error: undefinedfilename"},
          {"(inner) (w) file", "error: undefinedfilename"},
          {"(note.ps) (rw) file", kRefused},
          {"256 string run", "error: limitcheck"},
      },
      granting);
}

// Another process keeps exchanging a folder in the granted directory for a link to one outside, while documents read,
// write, append, list, delete and rename through it, on disk or, as a run that only measures does, on copies. Each use
// happens inside or is refused, and the outside is never read or changed.
TEST_F(Files, HoldWhileAFolderIsSwappedForALink) {
  const std::map<std::string, std::string> outside = {{"f", "(outside)"}, {"d", "(kept)"}, {"r", "(kept)"},
                                                      {"a", "(kept)"},    {"p", "(kept)"}, {"planted", "(kept)"}};
  for (const auto& [name, bytes] : outside) write_file("outside/" + name, bytes);
  write_file("granted/swing/f", "(inside)");
  fs::create_directory_symlink(root + "/outside", "granted/parked");
  const std::string program =
      "10 {"
      "  {(swing/f) run} stopped {/refused} if"
      "  mark {(swing/f) (r) file 99 string readstring pop} stopped {cleartomark /refused} {exch pop} ifelse"
      "  mark {(swing/d) (w) file dup (new) writestring closefile} stopped cleartomark"
      "  mark {(swing/d) deletefile} stopped cleartomark"
      "  mark {(swing/r) (a) file closefile (swing/r) (swing/r2) renamefile} stopped cleartomark"
      "  mark {(swing/a) (a) file dup (x) writestring closefile} stopped cleartomark"
      "  mark {(swing/p) (r+) file dup (x) writestring closefile} stopped cleartomark"
      "  (swing/pl*) {dup length string copy} 99 string filenameforall"
      "  (swing/planted) status {pop pop pop pop /seen} if"
      "} repeat";

  std::atomic<bool> done = false;
  std::thread swapper([&] {
    while (!done) renameat2(AT_FDCWD, "granted/swing", AT_FDCWD, "granted/parked", RENAME_EXCHANGE);
  });
  const RunSetup measuring{.settings = [this](PsContext& context) {
    context.file_directory = granted.c_str();
    context.files_private = 1;
  }};
  int inside[2] = {}, refused[2] = {};
  for (const bool is_private : {false, true}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end && !HasFailure()) {
      const std::string text = run_postscript(program, is_private ? measuring : granting).text;
      EXPECT_THAT(text, testing::Not(testing::AnyOf(testing::HasSubstr("outside"), testing::HasSubstr("planted"),
                                                    testing::HasSubstr("seen"), testing::HasSubstr("error"))));
      inside[is_private] += text.find("(inside)") != text.npos;
      refused[is_private] += text.find("/refused") != text.npos;
    }
  }
  done = true;
  swapper.join();

  EXPECT_THAT(inside, testing::Each(testing::Gt(0)));
  EXPECT_THAT(refused, testing::Each(testing::Gt(0)));
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("outside")) {
    found[entry.path().filename()] = read_file(entry.path());
  }
  EXPECT_EQ(found, outside);
}

// Each write of an append stream goes to the end of the file as it is then, whatever other streams wrote before it,
// and a stream that also reads and seeks finds its position there afterwards.
TEST_F(Files, AppendAtTheEndAsItThenIs) {
  write_file("granted/log", "old");
  EXPECT_EQ(run_postscript("/a (log) (a) file def /b (log) (a) file def"
                           "  a (AAAA) writestring b (BBBB) writestring b closefile a (C) writestring a closefile",
                           granting)
                .text,
            "");
  EXPECT_EQ(read_file("granted/log"), "oldAAAABBBBC");
  write_file("granted/log", "old");
  EXPECT_EQ(run_postscript("/a (log) (a+) file def /w (log) (r+) file def"
                           "  w 3 setfileposition w (more) writestring w closefile a (X) writestring a fileposition"
                           "  a 0 setfileposition a 3 string readstring pop a (Y) writestring a fileposition"
                           "  a closefile",
                           granting)
                .text,
            "8 (old) 9");
  EXPECT_EQ(read_file("granted/log"), "oldmoreXY");
}

TEST_F(Files, AreGrantedByTheEnvironmentToo) {
  const ScopedVariable grant("VEK_FILE_DIR", granted.c_str());
  expect_results({{"(note.ps) run", "(note)"}});
}

// Each name begins with the pattern's folder part, so that it leads to the entry that was listed.
TEST_F(Files, AreListedByPatternUnderNamesThatLeadToThem) {
  write_file("granted/a.txt", "(top)");
  write_file("granted/sub/a.txt", "(below)");
  const std::string collect = "{dup length string copy} 99 string filenameforall";
  expect_results(
      {
          {"(*.ps) {} 99 string filenameforall (inner/d*) {} 99 string filenameforall", "(note.ps) (inner/deep.ps)"},
          {"(" + granted + "/inner/*) {} 99 string filenameforall", "(" + granted + "/inner/deep.ps)"},
          {"(inner//d*) {} 99 string filenameforall (.*) {} 99 string filenameforall", "(inner//deep.ps)"},
          {"0 (inner/*) {pop 1 add} 99 string filenameforall 0 (*) {pop 1 add} 99 string filenameforall", "1 7"},
          {"(*) {pop 1 exit} 99 string filenameforall 2 (nothing) {3} 99 string filenameforall", "1 2"},
          {"(sub/*.txt) " + collect + " (sub/*.txt) {run} 99 string filenameforall", "(sub/a.txt) (below)"},
      },
      granting);
  const std::string deleting = " { {deletefile} stopped pop } forall";
  expect_results({{"[ (sub/*.txt) " + collect + " ]" + deleting, ""}}, granting);
  EXPECT_EQ(read_file("granted/a.txt"), "(top)");
  EXPECT_FALSE(fs::exists("granted/sub/a.txt"));
  expect_results({{"[ (*.txt) " + collect + " ]" + deleting, ""}}, granting);
  EXPECT_FALSE(fs::exists("granted/a.txt"));
  EXPECT_TRUE(fs::exists("granted/sub"));
}

// A run that only measures keeps its changes to itself, and finds in them what a run on disk would find.
TEST_F(Files, ChangedByAMeasuringRunBehaveAsOnDiskAndStayUnchanged) {
  const std::string programs[] = {
      "(sub) (s2) renamefile (s2/b.txt) run (sub/b.txt) status (s2) (sub) renamefile (sub/b.txt) run",
      "(sub) (inner/s) renamefile (inner/s/b.txt) (a.txt) renamefile (a.txt) run (inner/s/b.txt) status"
      " 0 (inner/s/*) {pop 1 add} 99 string filenameforall 0 (inner/*) {pop 1 add} 99 string filenameforall",
      "(a.txt) (a) file dup (x) writestring closefile (a.txt) (sub/a.txt) renamefile (sub) (t) renamefile"
      " (t/a.txt) (r) file 9 string readstring (sub/a.txt) status",
      "(sub) (s) renamefile (inner) (sub) renamefile (s) (inner) renamefile (inner/b.txt) run (sub/deep.ps) run",
      "(sub/b.txt) deletefile (sub) (t) renamefile 0 (t/*) {pop 1 add} 99 string filenameforall (t/b.txt) status",
      "(sub/b.txt) (c.txt) renamefile (c.txt) (a) file dup (more) writestring closefile (c.txt) (r) file 9 string "
      "readstring (sub/b.txt) status",
      "(x) (w) file closefile (a.txt) deletefile (sub) (s) renamefile 0 (*) {pop 1 add} 99 string filenameforall"
      " 0 (s/*) {pop 1 add} 99 string filenameforall",
      "(a.txt) (r+) file dup 1 setfileposition dup (Q) writestring dup 0 setfileposition 9 string readstring",
      "(new) (w+) file dup (abc) writestring dup 0 setfileposition 9 string readstring (new) status",
      "(a.txt) (a+) file dup (zz) writestring dup 0 setfileposition 9 string readstring",
      "(a.txt) (b.txt) renamefile (b.txt) (a.txt) renamefile (a.txt) run (b.txt) status",
      "(inner) (inner/x) renamefile",
      "(sub) (note.ps) renamefile",
      "(note.ps) (inner) renamefile",
      "(sub) (t) renamefile (sub/new) (w) file",
      "(sub) (t) renamefile (t) (w) file",
      "(a.txt) deletefile (a.txt) (b) renamefile",
      "(link) deletefile",
      "(sub) (link) renamefile",
      "(sub) (up/x) renamefile",
  };
  const RunSetup measuring{.settings = [this](PsContext& context) {
    context.file_directory = granted.c_str();
    context.files_private = 1;
  }};
  const auto listing = [] {
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator("granted")) {
      found[entry.path()] = entry.is_regular_file() ? read_file(entry.path()) : "";
    }
    return found;
  };
  write_file("granted/a.txt", "(a)");
  write_file("granted/sub/b.txt", "(b)");
  const fs::path kept = root + "/kept";
  fs::copy("granted", kept, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const std::map<std::string, std::string> before = listing();
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const std::string measured = run_postscript(program, measuring).text;
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(measured, run_postscript(program, granting).text);
    fs::remove_all("granted");
    fs::copy(kept, "granted", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

TEST_F(Files, CannotBeOpenedWithoutEnd) {
  expect_results(
      {
          {"{(note.ps) (r) file pop} loop", "error: limitcheck"},
          {"999 {(note.ps) (r) file closefile (note.ps) run pop} repeat", ""},
      },
      granting);
}

TEST_F(Files, StayOpenUnderAFilter) {
  EXPECT_EQ(reading("4142>", "f /ASCIIHexDecode filter f closefile f closefile f status exch read"), "false 65 true");
  EXPECT_EQ(reading("", "{(data) (r) file dup /ASCIIHexDecode filter pop closefile} loop"), "error: limitcheck");
}

TEST_F(Files, AreReadByBytesStringsAndLines) {
  EXPECT_EQ(reading("ab", "3 {f read} repeat"), "97 true 98 true false");
  EXPECT_EQ(reading("abc", "2 {f 2 string readstring} repeat"), "(ab) true (c) false");
  EXPECT_EQ(reading("4a 4B\n6", "f () readhexstring f 3 string readhexstring"), "() true (JK) false");
  EXPECT_EQ(reading("x\r\ny\n", "3 {f 9 string readline} repeat"), "(x) true (y) true () false");
  EXPECT_EQ(reading("ab\r\ncd", "2 {f 2 string readline} repeat"), "(ab) true (cd) false");
  EXPECT_EQ(reading("abc\n", "f 2 string readline"), "error: rangecheck");
  EXPECT_EQ(reading("1 {2 x}", "3 {f token} repeat"), "1 true {2 x} true false");
}

TEST_F(Files, ArePositioned) {
  EXPECT_EQ(reading("abcd", "f 2 setfileposition f read pop f fileposition f bytesavailable"), "99 3 1");
  EXPECT_EQ(reading("abcd", "f resetfile f flushfile f read currentfile bytesavailable"), "false -1");
  EXPECT_EQ(reading("abcd", "f -1 setfileposition"), "error: rangecheck");
  EXPECT_EQ(reading("", "currentfile fileposition"), "error: ioerror");
}

TEST_F(Files, RefuseWhatTheyCannotDo) {
  for (const std::string use : {"read", "(a) readline", "token", "1 write", "(a) writestring", "flushfile", "eexec"}) {
    EXPECT_EQ(reading("abcd", "f closefile f " + use), "error: ioerror") << use;
  }
  EXPECT_EQ(reading("", "f 1 write"), kRefused);
  EXPECT_EQ(reading("", "(%stdout) (r) file read"), kRefused);
  EXPECT_EQ(reading("", "(%lineedit) (r) file read"), "error: ioerror");
}

TEST_F(Files, StopRunningWhenClosed) {
  write_file("granted/closing.ps", "1 {currentfile closefile 2} exec 3");
  expect_results({{"(closing.ps) run 4", "1 2 4"}}, granting);
}

TEST_F(Files, ReportALastWriteThatFails) {
  rlimit usual;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &usual), 0);
  const rlimit full_disk{0, usual.rlim_max};
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &full_disk);
  const RunResult result = run_postscript("(out) (w) file dup (a) writestring {closefile} stopped", granting);
  setrlimit(RLIMIT_FSIZE, &usual);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result.text, "true");
}

TEST_F(Files, RunOnlyTheSelectedPageOfTheInput) {
  write_file("input.ps",
             "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n0\n%%EndProlog\n"
             "%%Page: 1 1\n1\n%%Page: 2 2\n2\n%%Trailer\n3\n%%EOF\n");
  const PublishedImport import("input.ps");
  PsContext indexed{};
  ASSERT_EQ(vekpages(&indexed, "input.ps"), 2);
  vekpgbegin(&indexed, 1);
  const auto choose_page = [&](PsContext& context) {
    vekprogress(&context, indexed.input_name, nullptr);
    context.page_index = indexed.page_index;
    context.page_selected = indexed.page_selected;
  };
  expect_results({{"(input.ps) run", "0 2 3"}}, {.settings = choose_page});
  vekfinpages(&indexed);
}

TEST_F(Files, TakeHexadecimalText) {
  EXPECT_EQ(written_by("f <00ff> writehexstring f 300 string writehexstring"), "00ff" + std::string(600, '0'));
}

TEST_F(Files, TakeBinaryObjectSequences) {
  EXPECT_EQ(written_by("f (abc) 0 writeobject"), "\x80\1\0\17\5\0\0\3\0\0\0\10abc"s);
  EXPECT_EQ(written_by("2 setobjectformat f /n cvx 7 writeobject"), "\x81\1\15\0\x83\7\1\0\10\0\0\0n"s);
  EXPECT_EQ(written_by("3 setobjectformat f -2.0 0 writeobject"), "\x82\1\0\14\2\0\0\0\xC0\0\0\0"s);
  EXPECT_EQ(written_by("f 32743 string 0 writeobject").substr(0, 8), "\x80\0\0\1\0\0\x7F\xF7"s);

  written_by("4 setobjectformat f [-1 [2.5 (s)] true null /n << /k {x} >> /add load cvlit] 0 writeobject");
  expect_results(
      {
          {"(out) run dup 5 get {} forall", "[-1 [2.5 (s)] true null /n -dict- null] /k {x}"},
          {"currentfile 1 256 writeobject", "error: rangecheck"},
          {"0 setobjectformat currentfile 1 0 writeobject", "error: undefined"},
      },
      granting);
}

TEST(ReadLine, LeavesTheLineEndToACaller) {
  const Ref<FFs> stream = FFSBUF_New(as_bytes("line\r\nrest"));
  const PSObject file = ps_file(stream.get());
  char room[9];
  PSObject string = ps_string(room, sizeof room);
  EXPECT_EQ(psfreadline(&file, &string), 0);
  EXPECT_EQ(string.text(), "line");
  EXPECT_EQ(stream->ffsGetc(), '\r');
  OBJ_Revoke(file.handle());
}

TEST(Token, ScansOneObjectOfAString) {
  expect_results({
      {"(12 abc) token", "(abc) 12 true"},
      {"( ) token", "false"},
      {"({1 2}) token (add/x) token", "() {1 2} true (/x) add true"},
      {"{({1 2) token} stopped $error /errorname get", "({1 2) true /syntaxerror"},
  });
}

std::string hex_section(const std::string& program) { return hex_digits(eexec_section(program)); }

TEST(Eexec, RunsItsSectionWithSystemdictCurrent) {
  expect_results({
      {"(" + hex_section("currentdict systemdict eq") + ") eexec countdictstack", "true 3"},
      {"currentfile eexec " + hex_section("1 currentfile closefile ") + " 2 countdictstack", "1 2 3"},
      {"1 dict begin {(" + hex_section("nosuchname") + ") eexec} stopped countdictstack", "true 4"},
      {"(abcdefgh) 32 {0 () /SubFileDecode filter} repeat eexec", "error: limitcheck"},
      {"{(ab) eexec} stopped countdictstack $error /errorname get", "(ab) true 3 /invalidaccess"},
  });
}

// systemdict is the interpreter's, so a font defined with the document's dictionaries one below their limit can still
// open its Private dictionary; the room goes with the section.
TEST(Eexec, TakesNothingOfTheDocumentsDictionaries) {
  const std::string full = "16 { 1 dict begin } repeat ";
  expect_results({
      {full + "(" + hex_section("1 dict begin countdictstack end") + ") eexec countdictstack", "21 19"},
      {full + "currentfile eexec " + hex_section("1 dict begin 7 end currentfile closefile ") + " countdictstack",
       "7 19"},
      {full + "(" + hex_section("") + ") eexec 1 dict begin 1 dict begin", "error: dictstackoverflow"},
      // The first error raises the limits by their reserve for good.
      {full + "{(" + hex_section("nosuchname") + ") eexec} stopped pop 3 {1 dict begin} repeat countdictstack", "22"},
      {full + "{(" + hex_section("nosuchname") + ") eexec} stopped pop 4 {1 dict begin} repeat",
       "error: dictstackoverflow"},
  });
}

// However deeply eexec nests, the sections together have the one dictionary lent for systemdict.
TEST(Eexec, LendsOneDictionaryHoweverDeeplyItNests) {
  const std::string full = "16 { 1 dict begin } repeat ";
  const auto nested = [](const std::string& inner) {
    return "(" + hex_section("(" + hex_section(inner) + ") eexec") + ") eexec countdictstack";
  };
  expect_results({
      {full + nested("countdictstack"), "21 19"},
      {full + nested("1 dict begin"), "error: dictstackoverflow"},
      {"15 { 1 dict begin } repeat " + nested("1 dict begin countdictstack end"), "21 18"},
  });
}

// The scanner reads a section's words in runs, but the section still takes from its source only the characters of
// what was read and of the delimiter that ended the last word, which a space behind it joins and a CR LF pair joins
// whole.
TEST(Eexec, TakesFromItsSourceOnlyWhatItsTokensNeed) {
  const std::string program = "currentfile closefile";
  for (const auto& [delimiter, rest] : {std::pair{" ", "/x"}, {"(", "x)"}, {"\r\n", "x"}, {"%", "x"}}) {
    const std::string cipher = hex_section(program + delimiter + rest);
    const std::string left = cipher.substr(2 * (4 + program.size() + std::string_view(delimiter).size()));
    expect_results({{"/source (" + cipher +
                         "!) 0 (!) /SubFileDecode filter def "
                         "source eexec source 999 string readstring pop",
                     "(" + left + ")"}});
  }
}

// The document reads on in the source just behind what the section has taken: in the middle of the section, where it
// reads four characters of its own, and behind the trailer, of whose zeros eight end the section.
TEST(Eexec, LeavesItsSourceWhereTheDocumentReadsOn) {
  const std::string before = "source 4 string readstring ", after = "pop ";
  const std::string cipher = eexec_section(before + after), rest = "0000000000xy";
  for (const bool hex : {false, true}) {
    const size_t split = 4 + before.size();
    const std::string text =
        hex ? hex_digits(cipher.substr(0, split)) + "ABCD" + hex_digits(cipher.substr(split)) + rest
            : cipher.substr(0, split) + "ABCD" + cipher.substr(split) + rest;
    expect_results({{"/source <" + hex_digits(text) + "> " + std::to_string(text.size()) +
                         " () /SubFileDecode filter def source eexec source 99 string readstring pop",
                     "(ABCD) (00xy)"}});
  }
}

class Transcript : public FFs {
 public:
  explicit Transcript(std::string* text) : FFs(FFS_WRITE), text_(text) {}

  bool ffsPutc(int byte) override {
    *text_ += static_cast<char>(byte);
    return true;
  }

 private:
  std::string* text_;
};

std::string printed_by(const std::string& program, const std::string& stack_after = "") {
  std::string text;
  const auto listen = [&text](DevCaps&) {
    Ref<FFs>::adopt(std::exchange(psc->std_out, FFS_New<Transcript>(&text).release()));
  };
  EXPECT_EQ(run_postscript(program, {.capabilities = listen}).text, stack_after);
  return text;
}

TEST(Printing, WritesTextsAndSyntax) {
  EXPECT_EQ(printed_by("(a) print 2.50 = /b = [1] = flush"), "a2.5\nb\n--nostringval--\n");
  EXPECT_EQ(printed_by("(a\\nb) == [{1 /x y} null /add load 0 dict] =="),
            "(a\\012b)\n[{1 /x y} null --add-- -dict-]\n");
  EXPECT_EQ(printed_by("1 (a) stack pstack", "1 (a)"), "a\n1\n(a)\n1\n");
}

TEST(Printing, ServesThePrologsReports) {
  EXPECT_THAT(printed_by("start prompt"), testing::MatchesRegex("VEK    Revision: 4.1\n[^\n]+\n[^\n]+\nPS> "));
  EXPECT_EQ(printed_by("(a) =print 7 =print { 1 0 idiv } stopped clear $error /command /x put handleerror"), "a7x\n");
}

TEST(StandardOutputs, TakeEverything) {
  expect_results({{"(%stderr) (w) file dup (a) writestring dup 1 write closefile 1 0 printobject (b) =print", ""}});
}

}  // namespace

TEST(Printing, AnswersForATypeWithoutAPrintedForm) {
  int answer = -1;
  const auto print_void = [&answer](DevCaps&) {
    PSObject placeholder = ps_int(0);
    placeholder.type = PSTYPE_VOID;
    answer = psobjprint(placeholder);
  };
  EXPECT_EQ(run_postscript("", {.capabilities = print_void}).text, "");
  EXPECT_EQ(answer, 1);
  // `==` prints nothing of it, and fails not.
  EXPECT_EQ(printed_by("systemdict /q get == [1 systemdict /q get] =="), "[1 ]\n");
}
