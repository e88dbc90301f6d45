/*
 * Reads and edits profile files and checks where they are looked for. The fixture gives each test
 * an empty scratch folder and unsets INIDIR, so a plain name such as ULO.INI lies in the current
 * folder unless a test sets the variable again. Most tests write a whole file, make one call and
 * compare the answer or the complete new file.
 */
#include "runtime/profile.h"

#include <gtest/gtest.h>
#include <vek/contract.h>

#include "tests/runtime/file_support.h"
#include "tests/support/scratch_folder.h"

using namespace std::literals;
namespace fs = std::filesystem;

namespace {

class Profiles : public testing::Test {
 protected:
  ScratchFolder folder_;
  ScopedVariable no_profile_folder_{"INIDIR", nullptr};
};

// GetProfileString returns the length without the NUL, which cuts off the unused question marks.
std::string value_of(const char* key, uint32_t size = 400) {
  std::string buffer(size, '?');
  return buffer.substr(0, GetProfileString("section", key, "none", buffer.data(), size));
}

}  // namespace

TEST_F(Profiles, GiveValues) {
  const std::string long_text(300, 'x');
  // Sections and keys match without case. A blank before the equals sign keeps a key from
  // matching, one pair of outer quotes is removed, and a comment behind the value is cut. With
  // repeated sections the search goes on until one holds the key. In the last case "Key=a" follows
  // 255 characters of a comment, so a long line must not be taken for two.
  const std::pair<std::string, std::string> cases[] = {
      {"[Section]\nKey=Value\n", "Value"},
      {"[Section]\r\nKey=unended", "unended"},
      {"[Section]\rKey=a\r", "a"},
      {" \"section\" ;c\n\n==KEY=\"\"[a]=b\" ;c\n", "\"[a]=b"},
      {"[Section]\nKey\n", ""},
      {"[Section]\nKey = blanks\n", "none"},
      {"[Other]\nKey=a\n[Section]\n[Other]\nKey=b\n[Section]\nKey=c\nKey=d\n", "c"},
      {"[Section]\nKey=" + long_text + "\n", long_text},
      {"[Section]\n;" + std::string(254, '-') + "Key=a\n", "none"},
  };
  EXPECT_EQ(value_of("key"), "none");
  for (const auto& [text, value] : cases) {
    write_file("ULO.INI", text);
    EXPECT_EQ(value_of("key"), value) << text;
  }
  write_file("ULO.INI", "[Section]\nKey=Value\n");
  // Four bytes hold three characters and the NUL.
  EXPECT_EQ(value_of("key", 4), "Val");
}

TEST_F(Profiles, GiveNumbers) {
  // Digits are read up to the first other character, so "-5" gives 0 and not the default, which
  // only the empty value gives. Nine hexadecimal digits overflow 32 bits and still end as -1.
  for (const auto& [text, number] :
       {std::pair("0x1F", 31), {"0XfFfFfFfFf", -1}, {"0x", 0}, {"12abc", 12}, {"-5", 0}, {"", 7}}) {
    write_file("ULO.INI", "[s]\nk="s + text);
    EXPECT_EQ(GetProfileInt("s", "k", 7), number) << text;
  }
}

TEST_F(Profiles, ListTheirKeys) {
  // Each answer is the length of what the buffer holds in front of the list's last NUL, whatever the buffer's size.
  write_file("ULO.INI", "[s]\nA=1\n;comment\nBBB=2\n[one]\nkey=1\n[empty]\n[t]\nA=1\n");
  // A list ends with two NULs and a last key that does not fit is cut: in 6 bytes "A", NUL, "BB"
  // and two NULs give 5. The default text for the missing section "u" needs just one NUL.
  const struct {
    const char* section;
    std::string list;
    int result;
  } cases[] = {
      {"s", "A\0BBB\0\0\0"s, 6}, {"s", "A\0BBB\0\0"s, 6}, {"s", "A\0BB\0\0"s, 5},    {"s", "A\0\0"s, 2},
      {"s", "\0\0"s, 0},         {"s", "\0"s, 0},         {"one", "key\0\0"s, 4},    {"one", "ke\0\0"s, 3},
      {"one", "k\0\0"s, 2},      {"one", "\0\0"s, 0},     {"one", "\0"s, 0},         {"empty", "\0\0\0\0"s, 0},
      {"empty", "\0\0"s, 0},     {"empty", "\0"s, 0},     {"u", "fallback\0\0"s, 8}, {"u", "fa\0"s, 2},
      {"u", "f\0"s, 1},          {"u", "\0"s, 0},
  };
  for (const auto& [section, list, result] : cases) {
    // The buffer is exactly as long as the expected list, so comparing it whole also shows that
    // the bytes behind the list are cleared.
    std::string buffer(list.size(), '?');
    EXPECT_EQ(GetProfileString(section, nullptr, "fallback", buffer.data(), buffer.size()), result)
        << section << " in " << list.size();
    EXPECT_EQ(buffer, list) << section << " in " << list.size();
  }
  // No buffer at all takes nothing.
  char untouched = '?';
  EXPECT_EQ(GetProfileString("one", nullptr, "fallback", &untouched, 0), 0);
  EXPECT_EQ(untouched, '?');
}

TEST_F(Profiles, AreEditedAndKeepAllElse) {
  const std::string long_line = ";" + std::string(600, 'x') + "\n";
  // A new value replaces every match in the section and is added to each block of that name that
  // lacks the key. Line ends follow the file, with "\r\n" where it has none to follow. A null
  // value deletes the key, and the heading too once its section is left empty; a null key deletes
  // the whole section.
  const struct {
    std::string before;
    const char *key, *value;
    std::string after;
  } cases[] = {
      {"[S]\r\n k = 1\r\nK=2\r\nx=3\r\n", "k", "v", "[S]\r\nk=v\r\nk=v\r\nx=3\r\n"},
      {"[s]\nx=1\n[t]\nk=1\n[s]\n", "k", "v", "[s]\nx=1\nk=v\n[t]\nk=1\n[s]\nk=v\n"},
      {long_line + "[t]\nlast=1", "k", "v", long_line + "[t]\nlast=1\n\n[s]\nk=v\n"},
      {"[s]", "k", "v", "[s]\r\nk=v\r\n"},
      {"[s]\nk=1\nx=2\n", "k", nullptr, "[s]\nx=2\n"},
      {"[s]\nk=1\n[t]\n", "k", nullptr, "[t]\n"},
      {"[s]\n[t]\nk=1", "k", nullptr, "[s]\n[t]\nk=1"},
      {"a\n[s]\nk=1\n[t]\nb\n", nullptr, nullptr, "a\n[t]\nb\n"},
  };
  // No file exists yet, so this call creates it. The section name may come with its brackets.
  WriteProfileString("[s]", "k", "v");
  EXPECT_EQ(read_file("ULO.INI"), "\n[s]\nk=v\n");
  for (const auto& [before, key, value, after] : cases) {
    write_file("ULO.INI", before);
    WriteProfileString("s", key, value);
    EXPECT_EQ(read_file("ULO.INI"), after);
  }
}

TEST_F(Profiles, SurviveAFailedWrite) {
  write_file("ULO.INI", "[s]\nk=old\n");
  {
    // The new text is longer than 20 bytes and the old one is not, so only the rewriting fails.
    const FileSizeLimit limit(20);
    WriteProfileString("s", "k", "a value that the disk has no room for");
  }
  EXPECT_EQ(read_file("ULO.INI"), "[s]\nk=old\n");
  // A single entry in the folder means that no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 1);
}

TEST_F(Profiles, KeepTheirPlaceAndPermissionsWhenRewritten) {
  const auto permissions = fs::perms::owner_all | fs::perms::group_read;
  write_file("real", "[s]\n");
  fs::permissions("real", permissions);
  fs::create_directory("folder");
  // The target is relative to the link's own folder. Replacing the link instead of writing through
  // it would leave "real" unchanged.
  fs::create_symlink("../real", "folder/ULO.INI");
  const ScopedVariable folder("INIDIR", "folder");
  WriteProfileString("s", "k", "v");
  EXPECT_EQ(read_file("real"), "[s]\nk=v\n");
  EXPECT_EQ(fs::status("real").permissions(), permissions);
}

TEST_F(Profiles, AreFoundInTheProfileFolder) {
  char name[VEK_PATH_SIZE] = "";
  EXPECT_EQ(GetProfileDirectory(name, "/lib/filter.flt"), 1);
  EXPECT_STREQ(name, "filter.ini");

  write_file("folder/filter.ini", "there");
  const ScopedVariable folder("INIDIR", "folder");
  // Either buffer holds the bare name, but "folder/filter.ini" needs 18 bytes with its NUL, so
  // opening fails with 12.
  char small[12] = "filter.ini", roomy[32] = "filter.ini";
  EXPECT_EQ(INIopen(small, sizeof small, ULO_READ), nullptr);
  INIclose(INIopen(roomy, sizeof roomy, ULO_READ));
  EXPECT_STREQ(roomy, "folder/filter.ini");

  write_file("filter.ini", "here");
  // The file in the current folder comes before the one in INIDIR, and since its name stays as it
  // is, a size of 0 is enough.
  EXPECT_EQ(read_text(OwnedFile(INIopen(name, 0, ULO_READ)).get(), 9), "here");
  EXPECT_EQ(GetProfileDirectory(name, nullptr), 0);
  EXPECT_STREQ(name, "folder/filter.ini");
}
