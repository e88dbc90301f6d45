#include <gmock/gmock.h>
#include <sys/wait.h>

#include <set>

#include "tests/support/rendering.h"
#include "tests/support/scratch_folder.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

using Names = std::set<std::string>;

constexpr char kHeader[] = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 72 72\n";
constexpr char kPage[] = "1 0 0 setrgbcolor 0 0 36 36 rectfill showpage\n";

struct Outcome {
  int exit;
  std::string output;
  std::string errors;
  Names pictures;
};

// Documents lie in ../in, and commands run in an empty folder.
class Vekimport : public testing::Test {
 protected:
  Vekimport() {
    document("one.eps", kPage);
    document("three.ps", std::string("%%Pages: 3\n%%EndComments\n") + kPage + kPage + kPage);
    document("endless.ps", std::string(kPage) + "0 0 9 9 rectfill { { } loop } stopped pop showpage");
  }

  static void document(const std::string& name, const std::string& body) { write_file("in/" + name, kHeader + body); }

  static Outcome run(const std::string& command) {
    std::filesystem::remove_all("here");
    std::filesystem::create_directory("here");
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
    EXPECT_EQ(std::ranges::count(outcome.errors, '\n'), 1) << outcome.errors;
    EXPECT_EQ(outcome.pictures, pictures) << command;
  }

  // A command that imports the endless document and sends it Ctrl-C's signal once a shell condition holds. The shell
  // becomes vekimport, and a child of it watches, so that nothing depends on how fast the machine is.
  static std::string interrupted_when(const std::string& condition) {
    write_file("interrupted.sh", "(until " + condition +
                                     "; do sleep 0.05; kill -0 $$ || exit; done; kill -INT $$) &\n" +
                                     "exec env --default-signal=INT vekimport ../in/endless.ps --timeout 60\n");
    return "sh ../interrupted.sh";
  }

  static std::string sketch(const std::string& name) { return Rendering("here/" + name, 40, 40).sketch(2, 2); }

 private:
  ScratchFolder folder_;
};

TEST_F(Vekimport, WritesAPictureForEachPage) {
  document("a%d.eps", kPage);
  document("startup.ps", kPage);
  const std::pair<const char*, Names> cases[] = {
      {"vekimport ../in/one.eps", {"one.svg"}},
      {"vekimport ../in/a%d.eps", {"a%d.svg"}},
      {"cd ../in && vekimport startup.ps -o ../here/a.svg", {"a.svg"}},
      {"cat ../in/one.eps | vekimport - --bbox always", {"stdin.svg"}},
      {"vekimport ../in/one.eps -o /dev/stdout | cat > piped.svg", {"piped.svg"}},
      {"vekimport ../in/three.ps", {"three.svg", "three-2.svg", "three-3.svg"}},
      {"vekimport ../in/three.ps --pages 2-3 -o a.svg", {"a.svg", "a-3.svg"}},
      {"vekimport ../in/three.ps --pages 3,1 -o p%d.svg", {"p1.svg", "p3.svg"}},
  };
  for (const auto& [command, pictures] : cases) {
    expect_success(command, pictures);
    EXPECT_EQ(sketch(*pictures.begin()), ".. R.") << command;
  }
}

// The picture reaches standard output whole and alone, or not at all, and leaves nothing behind.
TEST_F(Vekimport, WritesOnePageToStandardOutput) {
  for (const char* command :
       {"vekimport ../in/one.eps -o - > piped.svg", "vekimport - --pages 3 -o - < ../in/three.ps | cat > piped.svg"}) {
    expect_success(std::string("mkdir -p ../tmp && TMPDIR=$PWD/../tmp ") + command, {"piped.svg"});
    EXPECT_EQ(sketch("piped.svg"), ".. R.") << command;
  }
  for (const char* arguments : {"", "--pages 1,3"}) {
    expect_failure(std::string("TMPDIR=$PWD/../tmp vekimport ../in/three.ps -o - ") + arguments, 2,
                   "-o -: standard output takes one page; choose one with --pages, or name the files with %d", {});
    EXPECT_EQ(read_file("output"), "") << arguments;
  }
  EXPECT_TRUE(std::filesystem::is_empty("tmp"));
}

TEST_F(Vekimport, AnswersQuestionsWithoutImporting) {
  for (const auto& [command, answer] :
       {std::pair{"vekimport - --list-pages < ../in/three.ps", "Page 1\nPage 2\nPage 3\n"},
        std::pair{"vekimport --version", "vekimport 1."}, std::pair{"vekimport --help", "Turns a PostScript"}}) {
    expect_success(command, {});
    EXPECT_THAT(read_file("output"), StartsWith(answer));
  }
}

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
    EXPECT_NEAR(std::stod(svg.substr(svg.find("width=\"") + 7)), width, 1) << arguments;
  }
}

TEST_F(Vekimport, SaysInOneLineWhatWentWrong) {
  document("wrong.ps", std::string(kPage) + "0 0 9 9 rectfill shfill showpage");
  document("rude.ps", "(a\\033[2J\\nb) cvn cvx exec");
  write_file("in/flood.ps", "%!PS\n{ 65535 array pop } loop");  // measured first, so it fails before its picture
  document("stuck.ps", "{ } loop");
  write_file("in/empty.ps", "");
  write_file("in/driverless.ini", "[UL_VEK]\n~Mode=Mine\n");
  write_file("in/paper.pdf", "%PDF-1.4\n1 0 obj\n");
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
      {"", 2, "INPUT", {}},
      {"../in/one.eps --colour", 2, "--colour", {}},
      {"../in/one.eps --bbox tight", 2, "--bbox", {}},
      {"../in/one.eps --timeout 0", 2, "--timeout", {}},
      {"../in/one.eps --pages 1,", 2, "--pages", {}},
      {"../in/one.eps --pages 3-1", 2, "--pages", {}},
      {"../in/one.eps --pages 65537", 2, "--pages", {}},
      {"../in/one.eps --pages -1", 2, "--pages: \"-1\" is not a range of pages from 1 to 32767", {}},
      {"../in/three.ps --pages 3-4", 2, "there is no page 4", {"three.svg"}},
      {"../in/one.eps --profile missing.ini", 2, "missing.ini", {}},
      {"../in/one.eps --profile ../in/driverless.ini", 2, "Driver", {}},
      {"../in/stuck.ps --timeout 0.2", 3, "time limit", {}},
  };
  for (const auto& [arguments, exit, message, pictures] : cases) {
    expect_failure(std::string("vekimport ") + arguments, exit, message, pictures);
  }
}

TEST_F(Vekimport, NeverOverwritesItsInput) {
  for (const char* command :
       {"vekimport 2.svg", "vekimport - -o ./2.svg < 2.svg", "vekimport 2.svg --pages 2 -o %d.svg",
        "ln -sf here/2.svg ../link && vekimport 2.svg -o ../link"}) {
    expect_failure(std::string("cp ../in/three.ps 2.svg && ") + command, 2, "overwrite the input", {"2.svg"});
    EXPECT_EQ(read_file("here/2.svg"), read_file("in/three.ps"));
  }
}

TEST_F(Vekimport, StopsInGoodOrderAtCtrlC) {
  expect_failure(interrupted_when("[ -f endless.svg ]"), 3, "endless.ps: cancelled\n", {"endless.svg"});
}

// With the shorter limit, the time is up before the waiting begins.
TEST_F(Vekimport, StopsWaitingForAStalledPipe) {
  for (const std::string limit : {"0.2", "0.000001"}) {
    expect_failure("rm -f ../pipe; mkfifo ../pipe; timeout -s KILL 20 vekimport ../pipe --timeout " + limit, 3,
                   "cancelled at the time limit", {});
  }
}

TEST_F(Vekimport, ShowsProgressOnlyOnATerminal) {
  const Outcome outcome = run("script -qec '" + interrupted_when("grep -q % ../output") + "' /dev/null < /dev/null");
  EXPECT_THAT(outcome.output, testing::ContainsRegex("\r\\[[# ]+\\] +[0-9]+%.*\r +\r../in/endless.ps: cancelled"));
}

TEST_F(Vekimport, RunsInstalledAnywhereWithPathsOfAnyLength) {
  const std::string part(200, 'x'), deep = "../" + part + "/" + part + "/";
  const Outcome installed = run("'" CMAKE_PROGRAM "' --install '" BUILD_FOLDER "' --strip --prefix " + deep);
  ASSERT_EQ(installed.exit, 0) << installed.errors;
  const std::string name = deep + part;
  write_file("here/" + name + ".eps", std::string(kHeader) + kPage);
  write_file("here/" + name + ".ini", "[UL_VEK]\n~Mode=Mine\n[Mine]\nDriver=UL_VEK.0\n");
  expect_success(deep + "bin/vekimport " + name + ".eps --profile " + name + ".ini -o " + name + ".svg", {});
  EXPECT_EQ(sketch(name + ".svg"), ".. R.");

  expect_failure("rm " + deep + "lib/vek/ul_vek.flt && " + deep + "bin/vekimport ../in/one.eps", 1, "cannot load", {});
}

TEST_F(Vekimport, IgnoresAProfileInTheWorkingDirectory) {
  expect_success("echo '[UL_VEK]' > ul_vek.ini && vekimport ../in/one.eps", {"one.svg", "ul_vek.ini"});
}

TEST_F(Vekimport, ImportsTheExample) {
  expect_success("vekimport '" SOURCE_FOLDER "/examples/lighthouse.eps'", {"lighthouse.svg"});
  EXPECT_THAT(read_file("here/lighthouse.svg"), HasSubstr(">The light at dusk<"));
  EXPECT_EQ(Rendering("here/lighthouse.svg", 360, 240).color_at(270, 240 - 85), 'R');
}

}  // namespace
