// What a document's file operations reach and mean in a whole import. Without a box comment the document runs once
// to be measured and once to be drawn, yet it must act on its files once, and both runs must see the same files.

#include <filesystem>
#include <map>

#include "tests/filter/test_host.h"

namespace {

namespace fs = std::filesystem;
using Folder = std::map<std::string, std::string>;
using testing::ElementsAre;
using namespace std::string_literals;

// Keys are paths relative to the folder, such as sub/b.txt. Folders themselves are not listed, so
// an empty one left behind goes unnoticed.
Folder contents_of(const fs::path& folder) {
  Folder found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) found[fs::relative(entry.path(), folder)] = read_file(entry.path());
  }
  return found;
}

void fill_folder(const fs::path& folder, const Folder& files) {
  // Clearing first keeps files of the previous case from showing up in this one. The folder is
  // made even when a case starts with no files.
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, bytes] : files) write_file(folder / name, bytes);
}

// Each document ends by filling a rectangle of the width that `w` holds, which it takes from what it found. The
// measuring run gives the extent and the drawing run the rectangle, so a difference between the runs shows.
const std::string kFound =
    "/found { status { pop pop pop pop 1 } { 0 } ifelse } def "
    "/content { (r) file 99 string readstring pop } def ";

TEST(DocumentFiles, AreChangedOnceAndSeenAlikeByBothRuns) {
  const struct {
    std::string name;
    // What the granted folder holds before the import. Paths may lead into subfolders.
    Folder before;
    // Must leave a number in w, which the common ending of the document draws as the width.
    std::string program;
    // The width encodes what the program saw. In the delete case it is 1 * 20 + 10 before the
    // deletion plus 0 * 2 after it, so 30. A drawing run that found the file already gone would
    // get 10, and a deletion that the program could not see would give 32. In the case of failures
    // each expected error adds its own power of two, so a wrong width tells which operation
    // behaved differently.
    int width;
    // Shows that the changes reached the disk once. Appending BBBB to AA in both runs would leave
    // AABBBBBBBB, and the drawing run would see a width of 20 instead of 16.
    Folder after;
  } cases[] = {
      {"write",
       {{"l1", "old"}},
       "(l1) (w) file dup (BBBB) writestring closefile /w (l1) content length 10 add def",
       14,
       {{"l1", "BBBB"}}},
      {"append to nothing",
       {},
       "(l1) (a) file dup (BBBB) writestring closefile /w (l1) content length 10 add def",
       14,
       {{"l1", "BBBB"}}},
      {"append",
       {{"l1", "AA"}},
       "(l1) (a) file dup (BBBB) writestring closefile /w (l1) status pop pop pop exch pop 10 add def",
       16,
       {{"l1", "AABBBB"}}},
      {"read and write",
       {{"l1", "abcdef"}},
       "(l1) (r+) file dup 2 setfileposition dup (XY) writestring closefile"
       " /w (l1) (r) file dup 2 setfileposition read pop def",
       'X',
       {{"l1", "abXYef"}}},
      {"delete",
       {{"a.txt", "x"}, {"b.txt", "y"}},
       "/w (a.txt) found 20 mul 10 add def (a.txt) deletefile /w w (a.txt) found 2 mul add def",
       30,
       {{"b.txt", "y"}}},
      {"rename",
       {{"a.txt", "(moved)"}, {"sub/c.txt", "z"}},
       "(a.txt) (sub/b.txt) renamefile /w (a.txt) found 20 mul (sub/b.txt) found 10 mul add 10 add def"
       " (sub/b.txt) run (moved) ne { /w 0 def } if",
       20,
       {{"sub/b.txt", "(moved)"}, {"sub/c.txt", "z"}}},
      {"rename over a file",
       {{"a.txt", "new"}, {"b.txt", "old"}},
       "(a.txt) (b.txt) renamefile /w (b.txt) content length 10 add def",
       13,
       {{"b.txt", "new"}}},
      {"rename a folder",
       {{"sub/x.txt", "(in)"}, {"sub/deeper/z", ""}},
       "(sub/new) (w) file dup (ab) writestring closefile (sub) (moved) renamefile (moved/deeper/z) (moved/z) "
       "renamefile"
       " /w 10 (moved/*) { found add } 99 string filenameforall (sub/x.txt) found 100 mul add"
       " (moved/new) content length add def",
       15,
       {{"moved/x.txt", "(in)"}, {"moved/new", "ab"}, {"moved/z", ""}}},
      {"list",
       {{"a.txt", ""}, {"b.txt", ""}, {"sub/d.txt", ""}},
       "(c.txt) (w) file closefile (a.txt) deletefile"
       " /w 10 (*.txt) { found 1 add add } 99 string filenameforall (sub/*) { found 5 add add } 99 string "
       "filenameforall def",
       10 + 2 * 2 + 6,
       {{"b.txt", ""}, {"c.txt", ""}, {"sub/d.txt", ""}}},
      {"read back", {}, "(p.ps) (w) file dup (/w 33 def) writestring closefile (p.ps) run (p.ps) deletefile", 33, {}},
      {"fail as on disk",
       {{"a.txt", ""}, {"sub/b", ""}},
       "/w 10 def { (missing) (b.txt) renamefile } stopped { /w w 1 add def } if"
       " { (missing) deletefile } stopped { /w w 2 add def } if { (a.txt/) (w) file } stopped { /w w 4 add def } if"
       " { (no/such) (w) file } stopped { /w w 8 add def } if { (a.txt) (no/b) renamefile } stopped { /w w 16 add def "
       "} if"
       " { (sub) (sub/in) renamefile } stopped { /w w 32 add def } if"
       " { (a.txt) (sub) renamefile } stopped { /w w 64 add def } if"
       " { (sub) (a.txt) renamefile } stopped { /w w 128 add def } if",
       10 + 1 + 2 + 4 + 8 + 16 + 32 + 64 + 128,
       {{"a.txt", ""}, {"sub/b", ""}}},
  };
  TestHost host;
  const fs::path granted = fs::current_path() / "granted";
  // The bare names in the programs, such as l1, resolve in this folder.
  const ScopedVariable grant("VEK_FILE_DIR", granted.c_str());
  // The box is computed only when the document has no box comment, so has_comment below chooses
  // between one run and two.
  host.setup().options.box_mode = VEK_BOX_COMPUTE_IF_MISSING;
  for (const bool has_comment : {false, true}) {
    for (const auto& each : cases) {
      SCOPED_TRACE(each.name + (has_comment ? " with a box comment" : " measured"));
      // Filled again for every import, because the programs change their files and each case is
      // run in both ways.
      fill_folder(granted, each.before);
      // The matrix is set to identity so that w arrives in the output as it is, without scaling.
      const std::string document = std::string("%!\n") + (has_comment ? "%%BoundingBox: 0 0 72 72\n" : "") +
                                   "[1 0 0 1 0 0] setmatrix " + kFound + each.program + " 0 0 w 9 rectfill showpage\n";
      ASSERT_EQ(host.import(document), VEK_OK) << testing::PrintToString(host.errors);
      const std::string right = std::to_string(each.width);
      // The two calls come from different runs when the box is measured: the extent from the
      // first, the outline from the second. In the append case both must say 16. With a box
      // comment the extent is fixed at 400 by 400, and only the outline carries the width.
      EXPECT_THAT(host.calls({"VdcExtent", "Polyline"}),
                  ElementsAre("VdcExtent " + (has_comment ? "0,0 400,400" : "0,0 " + right + ",9"),
                              "Polyline 0,0 " + right + ",0 " + right + ",9 0,9 0,0"));
      EXPECT_EQ(contents_of(granted), each.after);
    }
  }
}

// The folder of a profile is where the interpreter finds its own files, and often a folder of the user's.
TEST(DocumentFiles, BesideTheProfileAreOutOfReach) {
  TestHost host;
  // This test grants no folder. The profile lies in home, so a lookup beside it would find
  // sub/secret.txt.
  write_file("home/my.ini", "[UL_VEK]\n~Mode=Test\n[Test]\nDriver=UL_VEK.1\n");
  write_file("home/sub/secret.txt", "(secret)");
  write_file("elsewhere/secret.txt", "(secret)");
  ASSERT_TRUE(host.create_setup((fs::current_path() / "home/my.ini").c_str()));
  const std::string outside = fs::current_path() / "elsewhere/secret.txt";
  const std::string beside = fs::current_path() / "home/sub/secret.txt";
  // The first two names lead to the same file, once relative to the profile's folder and once in
  // full. The third lies outside that folder, and all three must be refused alike.
  for (const std::string& name : {"sub/secret.txt"s, beside, outside}) {
    // The second string is the operator that the error has to name. Opening already fails at file,
    // so readstring is never reached.
    for (const auto& [use, command] : {std::pair{" (r) file 99 string readstring", "file"}, {" run", "run"}}) {
      SCOPED_TRACE(name + use);
      EXPECT_EQ(host.import(in_device_space("(" + name + ")" + use)), 1);
      EXPECT_THAT(host.errors, ElementsAre("14 invalidfileaccess "s + command +
                                           " (files are granted with VEK_FILE_DIR, and no folder is granted)"));
    }
    // Asking for the status is no error, but a refused file must look like a missing one. The
    // rectangle would be drawn only if status answered true, so an outline would give away that
    // the file exists.
    EXPECT_EQ(host.import(in_device_space("(" + name + ") status { 0 0 9 9 rectfill } if")), VEK_OK);
    EXPECT_THAT(host.calls({"Polyline"}), testing::IsEmpty());
  }
}

}  // namespace
