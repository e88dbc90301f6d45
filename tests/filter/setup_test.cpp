#include <cstring>

#include "filter/file_information.h"
#include "filter/string_table.h"
#include "tests/filter/test_host.h"

namespace {

using testing::ElementsAre;

TEST(EntryTable, HasEightEntriesAndAnEmptyNinthSlot) {
  TestHost host;
  ASSERT_EQ(host.library->count, 9);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(host.library->entries[i].ordinal, 1001 + i);
  EXPECT_EQ(host.library->entries[8].name, nullptr);
  EXPECT_EQ(host.entry<GetFilterVersionProc>("ULOGetFilterVersion")(), 0x07000007u);
  EXPECT_EQ(host.entry<EditSetupProc>("EditSetup")(nullptr, nullptr, host.params.setup), 0);
  EXPECT_EQ(host.entry<DestroySetupProc>("DestroySetup")(nullptr), -7);
  EXPECT_THAT(host.entry<const char*>("szDLLName"), testing::EndsWith("/ul_vek.flt"));
  EXPECT_STREQ(*host.symbol<char**>("szUL_Filter"), "UL_VEK");
  host.symbol<void (*)()>("dummy_function")();
}

TEST(Library, IsReallyUnloaded) {
  {
    TestHost host;
    EXPECT_EQ(host.import("9 9 moveto (a) show"), VEK_OK);
    EXPECT_THAT(read_file("/proc/self/maps"), testing::HasSubstr("ul_vek.flt"));
  }
  EXPECT_THAT(read_file("/proc/self/maps"), testing::Not(testing::HasSubstr("ul_vek.flt")));
}

TEST(Setup, WithoutAProfileHasTheDefaults) {
  TestHost host;
  ASSERT_TRUE(host.create_setup("missing.ini"));
  EXPECT_STREQ(host.setup().profile_path, "");
  EXPECT_STREQ(host.setup().driver_name, "UL_VEK.0");
  EXPECT_STREQ(host.setup().color_table_source, "FILE");
  EXPECT_EQ(host.setup().options.box_mode, 5066);
  EXPECT_EQ(host.setup().options.device_fonts, 0);
}

TEST(Setup, ReadsColoursFontsAndOptionsOfItsMode) {
  TestHost host;
  host.use_profile(
      "ColorTableSource=PROFILE\nBoundingBox=always\nDeviceFonts=YES\nSendPostScript=Yes\n"
      "Color[000]=(10,300,20), \"Olive\"\nColor[001]=(-1, 2), \"\"\nColor[003]=(1,1,1), \"After the gap\"\n"
      "Font[001]=\"Times-Roman\", \"Roman:Times Roman\"\nFont[002]=\"Tight\",\"No blank\"\n");
  const SetupBlock& setup = host.setup();
  EXPECT_EQ(setup.color_count, 2);
  EXPECT_EQ(setup.colors_used, 2);
  EXPECT_THAT(setup.colors[0], ElementsAre(10, 44, 20));
  EXPECT_THAT(setup.colors[1], ElementsAre(255, 2, 0));
  EXPECT_STREQ(setup.color_names[0], "Olive");
  EXPECT_EQ(setup.font_count, 2);
  EXPECT_STREQ(setup.postscript_fonts[0], "Times-Roman");
  EXPECT_STREQ(setup.device_fonts[0], "Roman:Times Roman");
  EXPECT_STREQ(setup.postscript_fonts[1], "Tight");
  EXPECT_STREQ(setup.device_fonts[1], "");
  EXPECT_EQ(setup.options.box_mode, 5068);
  EXPECT_EQ(setup.options.device_fonts, 1);
  EXPECT_EQ(setup.options.send_postscript, 1u);

  host.use_profile("ColorTableSource=file\nColor[000]=(1,2,3)\nBoundingBox=Sometimes\n");
  EXPECT_EQ(host.setup().color_count, 1);
  EXPECT_EQ(host.setup().colors_used, 0);
  EXPECT_EQ(host.setup().options.box_mode, 5066);
}

TEST(Setup, FindsItsProfileAndMode) {
  TestHost host;
  const std::string profile =
      "[UL_VEK]\n~Mode=Plain\n~Other=UL_VEK.2\nPlain=UL_VEK.2\n*Best=ul_vek.2\n"
      "[Plain]\nDriver=plain\n[*Best]\nDriver=best\n[Empty]\n";
  write_file("ul_vek.ini", profile);
  EXPECT_FALSE(host.create_setup("", "Empty"));
  const std::string long_path = std::string(150, 'p') + ".ini";
  write_file(long_path, profile);
  EXPECT_FALSE(host.create_setup(long_path.c_str()));
  ASSERT_TRUE(host.create_setup());
  EXPECT_STREQ(host.setup().driver_name, "plain");

  const auto set_driver_mode = host.symbol<int (*)(int32_t, SetupBlock*)>("SetDriverMode");
  EXPECT_EQ(set_driver_mode(2, &host.setup()), 0);
  EXPECT_STREQ(host.setup().mode_name, "*Best");
  EXPECT_STREQ(host.setup().driver_name, "best");
  EXPECT_EQ(set_driver_mode(7, &host.setup()), 1);
  EXPECT_STREQ(host.setup().driver_name, "UL_VEK.7");
}

TEST(StringTable, CutsToFitAndMarksUnknownIds) {
  char text[12];
  EXPECT_EQ(LoadString(nullptr, 4, text, sizeof text), 6);
  EXPECT_EQ(LoadString(nullptr, 4, text, 4), 3);
  EXPECT_STREQ(text, "Dri");
  EXPECT_EQ(LoadString(nullptr, 77, text, sizeof text), 0);
  EXPECT_STREQ(text, "Not Defined");
}

TEST(Escapes, ListThePagesOfAnInput) {
  TestHost host;
  write_file("three.ps", "%!\n%%Pages: 3\n");
  write_file("plain.ps", "%!\n");
  char* names[4] = {};
  EXPECT_EQ(host.escape(38, 2, "three.ps", names), 3);
  EXPECT_THAT(Lines(names, names + 3), ElementsAre("PostScript File", "Page 1", "Page 2"));
  EXPECT_EQ(names[3], nullptr);
  std::free(names[1]);
  std::free(names[2]);
  EXPECT_EQ(host.escape(38, 0, "plain.ps", names), 1);
  EXPECT_EQ(host.escape(38, 2, "missing.ps", names), -1);
}

TEST(Escapes, SetOptionsOfTheirOwnSetupOnly) {
  TestHost host;
  const FilterOptions& options = host.setup().options;
  host.escape(82, 2, "a");
  EXPECT_EQ(options.option_byte, 0u);
  host.escape(82, 4, "b");
  EXPECT_EQ(options.option_byte, 'b');
  host.escape(82, 8, "c");
  EXPECT_EQ(options.option_byte, 'b');
  host.escape(81, 8, "d");
  EXPECT_EQ(options.io_proc, nullptr);
  host.escape(40);
  host.escape(92);
  EXPECT_EQ(options.option_flag, 1);
  EXPECT_EQ(options.device_fonts, 1);
  EXPECT_EQ(host.escape(1234), 0);

  // The leak checker sees whether these selections are freed.
  host.select_pages({1, 2});
  host.select_pages({3});
  const OwnedHandle foreign(GlobalAlloc(VEK_MEMORY_FLAGS, 2));
  uint32_t page = 1;
  EXPECT_EQ(host.entry<EscapeSetupProc>("EscapeSetup")(foreign.get(), 39, 1, &page, nullptr, nullptr), 0);
  EXPECT_EQ(*lock_as<uint16_t>(foreign.get()), 0);
}

TEST(FileInformation, ComesBackClearedAsFarAsTheRecordReaches) {
  TestHost host;
  write_file("input.ps", "%!");
  const OwnedHandle memory(GlobalAlloc(VEK_MEMORY_FLAGS, 4));
  for (const char* name : {"input.ps", "missing.ps", ""}) {
    FileInfoRecord record;
    std::memset(&record, 0xFF, sizeof record);
    record.size = 36;
    const auto source = reinterpret_cast<intptr_t>(memory.get());
    EXPECT_EQ(host.entry<GetFileInfoProc>("GetFileInfo")(name, &record, source, nullptr), 0);
    EXPECT_THAT((std::array{record.size, record.key3, record.key4, record.key5}), ElementsAre(36, 0, 0, -1));
  }
}

TEST(FileInformation, StoresValuesThatAreInRangeAndFit) {
  FileInfoRecord record{};
  record.size = 60;
  const double zero = 0, half = 0.5;
  const int32_t two = 2;
  EXPECT_EQ(InfoPut(&record, 1, &zero), 17922);
  EXPECT_EQ(InfoPut(&record, 8, &two), 17922);
  EXPECT_EQ(InfoPut(&record, 10, &two), 17921);
  EXPECT_EQ(InfoPut(&record, 2, &half), 0);
  EXPECT_EQ(InfoPut(&record, 3, &two), 0);
  EXPECT_EQ(record.key2, 0.5);
  EXPECT_EQ(record.key3, 2);
  record.size = 36;
  EXPECT_EQ(InfoPut(&record, 4, &two), 0);
  EXPECT_EQ(InfoPut(&record, 5, &two), 17921);
  EXPECT_EQ(record.present, 6u);
}

}  // namespace
