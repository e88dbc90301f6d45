/*
 * Runs the vekimport command through a shell and checks its exit code, its messages and the files
 * it leaves. The fixture writes a few documents into a scratch folder, and run() executes a
 * command in a freshly emptied subfolder and gathers the outcome. expect_success and
 * expect_failure compare that outcome, and sketch() renders a picture to see that it holds the
 * right drawing. Exit codes recur throughout: 1 for a document or file that fails, 2 for a request
 * that cannot be met, 3 for a cancelled run.
 */
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <set>

#include "tests/support/rendering.h"
#include "tests/support/scratch_folder.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

using Names = std::set<std::string>;

// The box is 72 by 72 and ends a line, so a body appended to it starts on a line of its own.
constexpr char kHeader[] = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 72 72\n";
// A red square over the lower left quarter of the box, which a two by two sketch shows as ".. R.".
constexpr char kPage[] = "1 0 0 setrgbcolor 0 0 36 36 rectfill showpage\n";

// What one command left behind. `pictures` holds the name of everything found in the working
// folder, so a pipe or a profile left there counts too.
struct Outcome {
  int exit;
  std::string output;
  std::string errors;
  Names pictures;
};

// Documents lie in ../in, and commands run in an empty folder.
class Vekimport : public testing::Test {
 protected:
  // Of these, three.ps alone declares its page count. endless.ps finishes one page and then loops
  // inside `stopped`, so a cancellation that the document could catch would let it go on to a
  // second showpage.
  Vekimport() {
    document("one.eps", kPage);
    document("three.ps", std::string("%%Pages: 3\n%%EndComments\n") + kPage + kPage + kPage);
    document("endless.ps", std::string(kPage) + "0 0 9 9 rectfill { { } loop } stopped pop showpage");
    document("uncounted.ps", std::string(kPage) + kPage);
  }

  static void document(const std::string& name, const std::string& body) { write_file("in/" + name, kHeader + body); }

  static Outcome run(const std::string& command) {
    // The folder is made anew so that files of an earlier command are not counted. What lies
    // beside it, such as ../tmp or ../pipe, lasts until the test ends.
    std::filesystem::remove_all("here");
    std::filesystem::create_directory("here");
    // The braces put the whole command, pipelines included, under one pair of redirections. The
    // two files lie outside the working folder, so they are not taken for pictures.
    const std::string line = "cd here; PATH='" BUILD_FOLDER "/bin':$PATH; { " + command + "; } >../output 2>../errors";
    const int status = std::system(line.c_str());
    Outcome outcome{WEXITSTATUS(status), read_file("output"), read_file("errors"), {}};
    for (const auto& entry : std::filesystem::directory_iterator("here"))
      outcome.pictures.insert(entry.path().filename());
    return outcome;
  }

  static void expect_success(const std::string& command, const Names& pictures) {
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.exit, 0) << command;
    EXPECT_EQ(outcome.errors, "") << command;
    EXPECT_EQ(outcome.pictures, pictures) << command;
  }

  static void expect_failure(const std::string& command, int exit, const std::string& message, const Names& pictures) {
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.exit, exit) << command;
    EXPECT_THAT(outcome.errors, HasSubstr(message)) << command;
    // A failure is told in exactly one line, so a second message or a stray line end fails here
    // even if the expected words are present.
    EXPECT_EQ(std::ranges::count(outcome.errors, '\n'), 1) << outcome.errors;
    EXPECT_EQ(outcome.pictures, pictures) << command;
  }

  // A command that imports the endless document and sends it Ctrl-C's signal once a shell condition holds. The shell
  // becomes vekimport, and a child of it watches, so that nothing depends on how fast the machine is.
  static std::string interrupted_when(const std::string& condition) {
    // `$$` is the script's own process number even inside the background subshell, and `exec`
    // keeps that number, so the signal reaches vekimport. `kill -0` ends the watcher once that
    // process is gone. `env` restores the default action of the signal in case it was inherited as
    // ignored, and the timeout bounds a run whose condition never holds.
    write_file("interrupted.sh", "(until " + condition +
                                     "; do sleep 0.05; kill -0 $$ || exit; done; kill -INT $$) &\n" +
                                     "exec env --default-signal=INT vekimport ../in/endless.ps --timeout 60\n");
    return "sh ../interrupted.sh";
  }

  static std::string sketch(const std::string& name) { return Rendering("here/" + name, 40, 40).sketch(2, 2); }

 private:
  // As a member it is constructed before the constructor's body writes the documents, and it
  // outlives the test's own code.
  ScratchFolder folder_;
};

TEST_F(Vekimport, WritesAPictureForEachPage) {
  document("a%d.eps", kPage);
  document("startup.ps", kPage);
  // A number in a name is the page's own, not a running count: pages 2-3 into a.svg give a.svg and
  // a-3.svg. A range may reach past the last page, as 2-99 does, and the order of the list does
  // not matter. A %d in the name of the input is ordinary text.
  const std::pair<const char*, Names> cases[] = {
      {"vekimport ../in/one.eps", {"one.svg"}},
      {"vekimport ../in/a%d.eps", {"a%d.svg"}},
      {"cd ../in && vekimport startup.ps -o ../here/a.svg", {"a.svg"}},
      {"cat ../in/one.eps | vekimport - --bbox always", {"stdin.svg"}},
      {"vekimport ../in/one.eps -o /dev/stdout | cat > piped.svg", {"piped.svg"}},
      {"vekimport ../in/three.ps", {"three.svg", "three-2.svg", "three-3.svg"}},
      {"vekimport ../in/three.ps --pages 2-3 -o a.svg", {"a.svg", "a-3.svg"}},
      {"vekimport ../in/three.ps --pages 3,1 -o p%d.svg", {"p1.svg", "p3.svg"}},
      {"vekimport ../in/three.ps --pages 2-99 -o p%d.svg", {"p2.svg", "p3.svg"}},
      {"vekimport ../in/three.ps --pages 2- -o p%d.svg", {"p2.svg", "p3.svg"}},
      {"vekimport ../in/three.ps --pages '1, 3' -o p%d.svg", {"p1.svg", "p3.svg"}},
      {"vekimport ../in/uncounted.ps --pages 2-5 -o p%d.svg", {"p2.svg"}},
      {"vekimport ../in/uncounted.ps --pages 1,2- -o p%d.svg", {"p1.svg", "p2.svg"}},
  };
  for (const auto& [command, pictures] : cases) {
    expect_success(command, pictures);
    // One picture is looked at, the first by name. For three.ps that is three-2.svg, since '-'
    // sorts before '.'.
    EXPECT_EQ(sketch(*pictures.begin()), ".. R.") << command;
  }
}

// The picture reaches standard output whole and alone, or not at all, and leaves nothing behind.
TEST_F(Vekimport, WritesOnePageToStandardOutput) {
  for (const char* command :
       {"vekimport ../in/one.eps -o - > piped.svg", "vekimport - --pages 3 -o - < ../in/three.ps | cat > piped.svg"}) {
    // TMPDIR points to a folder of the test's own, so that leftovers can be found at the end. The
    // refusals below rely on this loop having made it.
    expect_success(std::string("mkdir -p ../tmp && TMPDIR=$PWD/../tmp ") + command, {"piped.svg"});
    EXPECT_EQ(sketch("piped.svg"), ".. R.") << command;
  }
  // Without a page count in the comments, the second picture is refused as it begins.
  for (const char* arguments : {"three.ps", "three.ps --pages 1,3", "uncounted.ps"}) {
    expect_failure(std::string("TMPDIR=$PWD/../tmp vekimport -o - ../in/") + arguments, 2,
                   "-o -: standard output takes one page; choose one with --pages, or name the files with %d", {});
    // A refusal must come before a single byte of the first page is passed on, even if that page
    // has been drawn by then.
    EXPECT_EQ(read_file("output"), "") << arguments;
  }
  EXPECT_TRUE(std::filesystem::is_empty("tmp"));
}

// A reader that goes away is a failed write, and a signal a cancellation; neither leaves a temporary file.
TEST_F(Vekimport, LeavesNothingBehindWhenStandardOutputCloses) {
  // 40001 small squares in changing colours make a picture larger than a pipe holds, so vekimport
  // is still writing when its reader has gone.
  write_file("in/big.ps",
             std::string(kHeader) +
                 "0 1 40000 { dup 7 mod 7 div 0 0 setrgbcolor dup 200 mod exch 200 idiv 1 1 rectfill } for "
                 "showpage\n");
  // The status of a pipeline is that of its last command, `head`, so vekimport's own status goes
  // through a file.
  const Outcome closed =
      run("mkdir -p ../tmp && { TMPDIR=$PWD/../tmp vekimport ../in/big.ps -o -; echo $? > ../status; } | head -c 100 > "
          "/dev/null");
  EXPECT_EQ(read_file("status"), "1\n");
  EXPECT_EQ(closed.errors, "standard output: cannot write: Broken pipe\n");
  EXPECT_TRUE(std::filesystem::is_empty("tmp"));

  for (const char* signal : {"TERM", "HUP", "USR1"}) {
    // The watcher waits for a temporary file to appear, so the signal comes when there is
    // something to remove. As the shell turns into vekimport by `exec`, `$$` names the process to
    // signal.
    expect_failure(std::string("(until ls ../tmp | grep -q .; do sleep 0.05; done; kill -") + signal +
                       " $$) & exec env TMPDIR=$PWD/../tmp vekimport ../in/endless.ps --pages 1 -o - --timeout 60",
                   3, "endless.ps: cancelled\n", {});
    EXPECT_TRUE(std::filesystem::is_empty("tmp")) << signal;
  }
}

// A device or a pipe takes one page whole, as standard output does, and no name is made beside it.
TEST_F(Vekimport, WritesOnePageIntoAPipe) {
  // `wait` lets `cat` finish got.svg before the folder is looked at, and the pipe is removed so
  // that the picture alone is counted.
  expect_success("mkfifo pipe && { cat pipe > got.svg & vekimport ../in/three.ps --pages 2 -o pipe; wait; } && rm pipe",
                 {"got.svg"});
  EXPECT_EQ(sketch("got.svg"), ".. R.");
  // This pipe has no reader, and opening it for writing could wait without end, so the refusal has
  // to come first.
  expect_failure("mkfifo pipe && vekimport ../in/three.ps -o pipe", 2, "pipe: a device or a pipe takes one page",
                 {"pipe"});
}

// Where the comments promise more than the document gives, one line says so, and the pictures stay.
TEST_F(Vekimport, SaysWhenADocumentIsCutShort) {
  // The comments declare two pages and the first is complete, so the cases differ only in what
  // becomes of page 2.
  const std::string page_one = "%%Pages: 2\n%%EndComments\n%%Page: 1 1\n" + std::string(kPage);
  document("cut.ps", page_one + "%%Page: 2 2\n0 0 9 9 rectfill\n");
  document("short.ps", page_one + "%%Trailer\n%%EOF\n");
  document("whole.ps", page_one + "%%Page: 2 2\n" + kPage + "%%Trailer\n%%EOF\n");
  document("trailerless.ps", page_one + "%%Page: 2 2\n" + kPage);
  document("unshown.eps", "%%Pages: 1\n%%EndComments\n0 0 9 9 rectfill\n%%EOF\n");
  // The comments of an included document do not close the page around it.
  document("inclusion.ps", page_one + "%%Page: 2 2\n%%BeginDocument: a.eps\n%%Page: 1 1\n%%EOF\n%%EndDocument\n" +
                               "0 0 9 9 rectfill\n");
  // cut.ps begins page 2 but never shows it, while short.ps does not begin it. With `--pages 1`
  // the loss does not touch what was asked for, so nothing is said. unshown.eps has no showpage,
  // yet its picture is written without complaint.
  const std::pair<const char*, const char*> cases[] = {
      {"cut.ps", "../in/cut.ps: the document ends inside page 2, which may be incomplete\n"},
      {"cut.ps --pages 1", ""},
      {"short.ps", "../in/short.ps: the document ends before page 2, though its comments declare 2 pages\n"},
      {"short.ps --pages 1-", "../in/short.ps: the document ends before page 2, though its comments declare 2 pages\n"},
      {"whole.ps", ""},
      {"trailerless.ps", ""},
      {"unshown.eps", ""},
      {"inclusion.ps", "../in/inclusion.ps: the document ends inside page 2, which may be incomplete\n"},
  };
  for (const auto& [arguments, message] : cases) {
    const Outcome outcome = run(std::string("vekimport -o p%d.svg ../in/") + arguments);
    // The message is a warning: the command still succeeds.
    EXPECT_EQ(outcome.exit, 0) << arguments;
    EXPECT_EQ(outcome.errors, message) << arguments;
    EXPECT_FALSE(outcome.pictures.empty()) << arguments;
  }  // A page that is named alone fails as before, and the line says why it did not come.
  expect_failure("vekimport ../in/short.ps --pages 2", 2,
                 "../in/short.ps: the document ends before page 2, though its comments declare 2 pages\n", {});
}

TEST_F(Vekimport, AnswersQuestionsWithoutImporting) {
  // The answers are compared by their beginnings, so the version and the help text may grow
  // without a change here.
  for (const auto& [command, answer] :
       {std::pair{"vekimport - --list-pages < ../in/three.ps", "Page 1\nPage 2\nPage 3\n"},
        std::pair{"vekimport --version", "vekimport 1."}, std::pair{"vekimport --help", "Turns a PostScript"}}) {
    expect_success(command, {});
    EXPECT_THAT(read_file("output"), StartsWith(answer));
  }
  expect_failure("vekimport ../in/uncounted.ps --list-pages", 1,
                 "../in/uncounted.ps: its comments do not say how many pages it has", {});
}

// The page count is found after many lines that are not comments, across the blocks in which the file is read, and
// behind the lines that come near a comment: one cut after its longest length, one of exactly that length, lines
// ended by returns, and a line of one percent sign. A NUL ends the count, as it does for the filter.
TEST_F(Vekimport, FindsThePageCountWhereverTheCommentLies) {
  // About 289,000 bytes, which is more than four blocks of 64 KiB.
  std::string many_lines;
  for (int line = 0; line < 20000; ++line) many_lines += std::to_string(line) + " 0 moveto\n";
  // 255 characters is the longest line; what follows is treated as a new line. So a count right
  // after them is found, while with a "y" in between it no longer begins a line and the later
  // count holds.
  const std::string longest(255, 'x');
  // Line ends that put the count across the end of the first 64 KiB that are read.
  const std::string before_block(65536 - std::string_view(kHeader).size() - 4, '\n');
  const std::string long_line(255 * 260, 'x');  // 260 pieces of a comment line's length, across the block's end
  std::string percents;                         // a '%' in every other byte, across the block's end
  for (int pair = 0; pair < 40000; ++pair) percents += "x%";
  using Case = std::pair<std::string, int>;
  // before_block puts the comment four bytes ahead of the block's end, so "%%Pa" and "ges: 4" come
  // from different reads. percents is 80000 bytes, 185 more than a multiple of 255, so a count
  // right behind it stands inside a line and the 7 on the next line is taken. The NUL case needs
  // its length, 18, or the string would end at the NUL.
  for (const auto& [body, pages] :
       {Case{many_lines + "%%Pages: 2\n", 2}, Case{longest + "%%Pages: 4\n", 4}, Case{longest + "\n%%Pages: 3\n", 3},
        Case{longest + "y%%Pages: 9\n%%Pages: 5\n", 5}, Case{"0 0 moveto\r%%Pages: 6\r", 6},
        Case{"% a remark\n%%Pages: 7\n", 7}, Case{std::string("%%Pages: 8\0 eight\n", 18), 8},
        Case{"(100%%) show\r\n%%Pages: 9\r\n", 9}, Case{before_block + "%%Pages: 4\n", 4},
        Case{long_line + "%%Pages: 3\n", 3}, Case{long_line + "y%%Pages: 9\n%%Pages: 2\n", 2},
        Case{"x%" + std::string(253, 'y') + "%%Pages: 3\n", 3}, Case{percents + "\n%%Pages: 6\n", 6},
        Case{percents + "%%Pages: 9\n%%Pages: 7\n", 7}}) {
    write_file("in/counted.ps", std::string(kHeader) + body);
    expect_success("vekimport ../in/counted.ps --list-pages", {});
    // One line is printed for a page, so the number of lines is the count that was found.
    EXPECT_EQ(std::ranges::count(read_file("output"), '\n'), pages) << body.substr(0, 40);
  }
}

// What is not PostScript fails to list its pages as it fails to import, with the same line.
TEST_F(Vekimport, ListsNoPagesOfWhatIsNotPostScript) {
  write_file("in/empty", "");
  write_file("in/letter", "x");
  write_file("in/text", "Dear reader,\nthis is a letter.\n");
  write_file("in/pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
  // The length is given because the bytes contain NULs.
  write_file("in/png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  for (const char* input : {"../in/empty", "../in/letter", "../in/text", "../in/pdf", "../in/png", "- < /dev/null"}) {
    // Both outcomes hold their own copies of the output and errors, since the second run
    // overwrites the files.
    const Outcome imported = run(std::string("vekimport ") + input + " -o a.svg");
    const Outcome listed = run(std::string("vekimport ") + input + " --list-pages");
    EXPECT_EQ(listed.exit, 1) << input;
    EXPECT_EQ(imported.exit, 1) << input;
    EXPECT_EQ(listed.errors, imported.errors) << input;
    EXPECT_EQ(std::ranges::count(listed.errors, '\n'), 1) << listed.errors;
    EXPECT_EQ(listed.output, "") << input;
    EXPECT_TRUE(listed.pictures.empty()) << input;
  }
}

// The drawing covers 144 units and its box comment claims 72, so the width tells which of them was
// used. Without a comment the drawing is measured, unless the comment is insisted on; then the
// width is 792. An option on the command line outweighs the profile.
TEST_F(Vekimport, ChoosesTheBox) {
  const std::string drawing = "0 0 144 144 rectfill showpage\n";
  document("spills.eps", drawing);
  write_file("in/boxless.ps", "%!PS\n" + drawing);
  write_file("in/comment.ini", "[UL_VEK]\n~Mode=Mine\n[Mine]\nDriver=UL_VEK.0\nBoundingBox=Comment\n");
  const std::pair<const char*, int> cases[] = {
      {"spills.eps", 72},
      {"spills.eps --bbox always", 144},
      {"boxless.ps", 144},
      {"boxless.ps --bbox comment", 792},
      {"boxless.ps --profile ../in/comment.ini", 792},
      {"boxless.ps --profile ../in/comment.ini --bbox auto", 144},
  };
  for (const auto& [arguments, width] : cases) {
    expect_success(std::string("vekimport -o a.svg ../in/") + arguments, {"a.svg"});
    const std::string svg = read_file("here/a.svg");
    // The 7 skips `width="`, and stod stops at the first character that is not part of the number.
    // The tolerance of 1 allows for rounding.
    EXPECT_NEAR(std::stod(svg.substr(svg.find("width=\"") + 7)), width, 1) << arguments;
  }
}

TEST_F(Vekimport, SaysInOneLineWhatWentWrong) {
  document("wrong.ps", std::string(kPage) + "0 0 9 9 rectfill shfill showpage");
  // The unknown name holds an escape and a line end. Both must appear as "?" in the message, or it
  // could control the terminal or break into two lines.
  document("rude.ps", "(a\\033[2J\\nb) cvn cvx exec");
  write_file("in/flood.ps", "%!PS\n{ 65535 array pop } loop");  // measured first, so it fails before its picture
  document("stuck.ps", "{ } loop");
  write_file("in/empty.ps", "");
  write_file("in/driverless.ini", "[UL_VEK]\n~Mode=Mine\n");
  write_file("in/bogus.ini", "[UL_VEK]\n~Mode=Mine\n[Mine]\nDriver=UL_VEK.0\nBoundingBox=Bogus\n");
  write_file("in/paper.pdf", "%PDF-1.4\n1 0 obj\n");
  // An option that needs a value does not take another option for it, as in `--pages --bbox`, but
  // "-1" is taken and refused as a range. 65537 would be page 1 if it were cut to 16 bits. Where
  // the page count is unknown, a missing page 3 is noticed at the end, so the picture of page 1 is
  // there already.
  const struct {
    const char* arguments;
    int exit;
    const char* message;
    Names pictures;
  } cases[] = {
      {"../in/wrong.ps",
       1,
       "../in/wrong.ps: PostScript error undefined in shfill (the pictures up to page 2 were written, the last "
       "perhaps incomplete)",
       {"wrong.svg", "wrong-2.svg"}},
      {"../in/driverless.ini", 1, "does not look like a PostScript file", {}},
      {"../in/paper.pdf",
       1,
       "../in/paper.pdf: PostScript error undefined in obj: this is a PDF file, which vek does not read (no picture "
       "was written)",
       {}},
      {"../in/flood.ps", 1, "PostScript error VMerror in array (no picture was written)", {}},
      {"../in/rude.ps", 1, "in a?[2J?b", {"rude.svg"}},
      {"../in/empty.ps", 1, "empty", {}},
      {"../in", 1, "../in: Is a directory", {}},
      {"missing.ps", 1, "missing.ps: No such file", {}},
      {"../in/one.eps -o missing/a.svg", 1, "missing/a.svg: cannot write: No such file", {}},
      {"../in/one.eps -o /dev/full", 1, "/dev/full: cannot write: No space", {}},
      {"", 2, "vekimport: name the document to import, or - for standard input (see --help)", {}},
      {"-x ../in/one.eps", 2, "vekimport: -x is not an option (see --help)", {}},
      {"../in/one.eps --colour=red", 2, "vekimport: --colour is not an option (see --help)", {}},
      {"../in/one.eps ../in/three.ps",
       2,
       "one document at a time: \"../in/one.eps\" is named, and \"../in/three.ps\" too",
       {}},
      {"../in/one.eps -o a.svg -o b.svg", 2, "vekimport: --output is given more than once (see --help)", {}},
      {"../in/one.eps -o", 2, "vekimport: -o needs a value (see --help)", {}},
      {"../in/one.eps --list-pages=no", 2, "vekimport: --list-pages takes no value (see --help)", {}},
      {"../in/one.eps --pages --bbox auto", 2, "vekimport: --pages needs a value (see --help)", {}},
      {"../in/one.eps --timeout abc", 2, "vekimport: --timeout: \"abc\" is not a number of seconds (see --help)", {}},
      {"../in/one.eps --bbox tight", 2, "--bbox", {}},
      {"../in/one.eps --timeout 0", 2, "--timeout", {}},
      {"../in/one.eps --pages 1,", 2, "--pages", {}},
      {"../in/one.eps --pages 3-1", 2, "--pages", {}},
      {"../in/one.eps --pages 65537", 2, "--pages", {}},
      {"../in/one.eps --pages -1", 2, "--pages: \"-1\" is not a range of pages from 1 to 32767", {}},
      {"../in/three.ps --pages 2,5", 2, "../in/three.ps: there is no page 5; its comments declare 3 pages", {}},
      {"../in/three.ps --pages 4-", 2, "../in/three.ps: there is no page 4; its comments declare 3 pages", {}},
      {"../in/uncounted.ps --pages 1,3", 2, "../in/uncounted.ps: there is no page 3", {"uncounted.svg"}},
      {"../in/three.ps -o /dev/null", 2, "/dev/null: a device or a pipe takes one page", {}},
      {"../in/uncounted.ps -o /dev/null", 2, "/dev/null: a device or a pipe takes one page", {}},
      {"../in/one.eps --profile ../in/bogus.ini",
       2,
       "../in/bogus.ini: BoundingBox=Bogus is not Comment, Auto or Always",
       {}},
      {"../in/one.eps --profile missing.ini", 2, "missing.ini", {}},
      {"../in/one.eps --profile ../in/driverless.ini", 2, "Driver", {}},
      {"../in/stuck.ps --timeout 0.2", 3, "time limit", {}},
  };
  for (const auto& [arguments, exit, message, pictures] : cases) {
    expect_failure(std::string("vekimport ") + arguments, exit, message, pictures);
  }
}

TEST_F(Vekimport, NeverOverwritesItsInput) {
  // The input is reached in four ways: by the default name, by another spelling while it is read
  // from standard input, by a page number put in for %d, and through a symbolic link.
  for (const char* command :
       {"vekimport 2.svg", "vekimport - -o ./2.svg < 2.svg", "vekimport 2.svg --pages 2 -o %d.svg",
        "ln -sf here/2.svg ../link && vekimport 2.svg -o ../link"}) {
    expect_failure(std::string("cp ../in/three.ps 2.svg && ") + command, 2, "overwrite the input", {"2.svg"});
    // The exit code alone would not show an input that was emptied before the refusal.
    EXPECT_EQ(read_file("here/2.svg"), read_file("in/three.ps"));
  }
}

TEST_F(Vekimport, StopsInGoodOrderAtCtrlC) {
  // The signal is sent once the first picture exists, when the document is in its loop. That no
  // endless-2.svg appears shows that the document's `stopped` did not catch the cancellation.
  expect_failure(interrupted_when("[ -f endless.svg ]"), 3, "endless.ps: cancelled\n", {"endless.svg"});
}

// With the shorter limit, the time is up before the waiting begins.
TEST_F(Vekimport, StopsWaitingForAStalledPipe) {
  for (const std::string limit : {"0.2", "0.000001"}) {
    // Nothing ever writes to the pipe. `timeout` kills a run that hangs after 20 seconds, and the
    // exit code is then not 3. The pipe lies outside the working folder, so it has to be removed
    // before the second round.
    expect_failure("rm -f ../pipe; mkfifo ../pipe; timeout -s KILL 20 vekimport ../pipe --timeout " + limit, 3,
                   "cancelled at the time limit", {});
  }
}

// The bar is wiped with the "^C" that a terminal echoes after it.
TEST_F(Vekimport, ShowsProgressOnlyOnATerminal) {
  // `script` gives the command a terminal of its own. The watcher looks for a percent sign in the
  // captured output, so the signal comes while a bar is on the screen.
  const Outcome outcome = run("script -qec '" + interrupted_when("grep -q % ../output") + "' /dev/null < /dev/null");
  EXPECT_THAT(outcome.output, testing::ContainsRegex("\r\\[[# ]+\\] +[0-9]+%.*\r +\r../in/endless.ps: cancelled"));
  // The message is found from the end, then the return that starts the blanks before it, then the
  // last bar before those.
  const size_t wipe_end = outcome.output.rfind("\r../in/endless.ps"),
               wipe_start = outcome.output.rfind('\r', wipe_end - 1);
  const size_t bar_start = outcome.output.rfind("\r[", wipe_start - 1);
  // Without a bar the subtraction below would use npos and mean nothing.
  ASSERT_NE(bar_start, std::string::npos) << outcome.output;
  // Both distances include one return, so this asks for at least two more blanks than the bar has
  // characters, for the two of "^C".
  EXPECT_GE(wipe_end - wipe_start, wipe_start - bar_start + 2) << outcome.output;
}

TEST_F(Vekimport, RunsInstalledAnywhereWithPathsOfAnyLength) {
  // A part of 200 characters is a valid file name, and three of them with the separators make a
  // path of over 600.
  const std::string part(200, 'x'), deep = "../" + part + "/" + part + "/";
  const Outcome installed = run("'" CMAKE_PROGRAM "' --install '" BUILD_FOLDER "' --strip --prefix " + deep);
  ASSERT_EQ(installed.exit, 0) << installed.errors;
  const std::string name = deep + part;
  write_file("here/" + name + ".eps", std::string(kHeader) + kPage);
  write_file("here/" + name + ".ini", "[UL_VEK]\n~Mode=Mine\n[Mine]\nDriver=UL_VEK.0\n");
  // The picture is written next to the document, outside the working folder, hence the empty set.
  expect_success(deep + "bin/vekimport " + name + ".eps --profile " + name + ".ini -o " + name + ".svg", {});
  EXPECT_EQ(sketch(name + ".svg"), ".. R.");

  // With its own filter removed, the installed program must fail and not fall back on the one in
  // the build folder.
  expect_failure("rm " + deep + "lib/vek/ul_vek.flt && " + deep + "bin/vekimport ../in/one.eps", 1, "cannot load", {});
}

TEST_F(Vekimport, IgnoresAProfileInTheWorkingDirectory) {
  // The profile is listed with the picture because the command itself puts it into the working
  // folder.
  expect_success("echo '[UL_VEK]' > ul_vek.ini && vekimport ../in/one.eps", {"one.svg", "ul_vek.ini"});
}

TEST_F(Vekimport, ImportsTheExample) {
  expect_success("vekimport '" SOURCE_FOLDER "/examples/lighthouse.eps'", {"lighthouse.svg"});
  // The words must be in the picture as text, not as outlines.
  EXPECT_THAT(read_file("here/lighthouse.svg"), HasSubstr(">The light at dusk<"));
  // PostScript counts y from the bottom and the rendering from the top, so a point 85 up in a
  // picture 240 high is at 240 - 85 = 155.
  EXPECT_EQ(Rendering("here/lighthouse.svg", 360, 240).color_at(270, 240 - 85), 'R');
}

}  // namespace
