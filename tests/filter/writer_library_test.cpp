/*
 * The tests cover the layer between the filter and its output writer, and the messages that go to
 * the host. Writer errors are turned into host codes; wrapper calls go to a recording writer
 * library, which notes what reaches it after font names are mapped and lists cut; messages and
 * questions go through a status callback that stores its arguments.
 */
#include "filter/writer_library.h"

#include <gmock/gmock.h>

#include <memory>

#include "filter/host_messages.h"
#include "runtime/library.h"
#include "runtime/text.h"
#include "tests/filter/recording.h"

namespace {

using testing::ElementsAre;

TEST(WriterErrors, BecomeHostCodes) {
  // Each row is a writer error, a slot and the host's code. The slot matters for error 302, which
  // becomes 14 with slot 5 and 9 with slot 269, and error 76 counts as success.
  const int cases[][3] = {{20, 0, 65},  {21, 0, 12},  {26, 0, 12},  {27, 0, 26},  {76, 0, 0},   {161, 0, 13},
                          {166, 0, 13}, {168, 0, 25}, {300, 0, 27}, {301, 0, 23}, {302, 5, 14}, {302, 269, 9},
                          {303, 0, 15}, {304, 0, 19}, {305, 0, 19}, {901, 0, 61}};
  for (const auto [error, slot, code] : cases) EXPECT_EQ(maperror(error, slot), code) << error;
  EXPECT_EQ(maperror(TOBZ_ERROR_CREATE, 0), VEK_ERROR_OUTPUT_OPEN);
  EXPECT_EQ(maperror(TOBZ_ERROR_WRITE, 0), VEK_ERROR_OUTPUT_WRITE);
}

TEST(WriterWrappers, MapFontNamesAndSendScalingModes) {
  Recording recording;
  const auto setup = std::make_unique<SetupBlock>();
  // Hands the recording's address to the writer as a plain word, so the recording has to outlive
  // the writer's calls.
  setup->writer_open_word = reinterpret_cast<intptr_t>(&recording);
  setup->writer = OpenTOBZ(UnxLoadSharedLib(RECORDING_WRITER));
  ASSERT_EQ(OpenDevice(*setup), 0);
  // Drops what opening the device recorded, so that the list below starts with the calls under
  // test.
  recording.calls.clear();

  // An empty list sends nothing: the first recorded call is the next one.
  SetFontList(*setup, {});
  setup->font_count = 1;
  store_cut(setup->postscript_fonts[0], "House");
  store_cut(setup->device_fonts[0], "Device House");
  // Names match the map whatever their case, so HOUSE becomes Device House, and this list is cut
  // to 32 of its 40 names. The far list below keeps all 40.
  SetFontList(*setup, std::vector<const char*>(40, "HOUSE"));
  SetFarFontList(*setup, std::vector<const char*>(40, "Other"));
  const TobzValue edges[] = {{.integer = 1}, {.integer = 2}, {.integer = 3}, {.integer = 4}};
  SetViewport(*setup, false, edges, 2);
  CloseTOBZ(setup->writer);
  EXPECT_THAT(recording.calls, ElementsAre("FontList 32 (Device House)", "FontList 40 (Other)", "ScalingMode 2 1",
                                           "Viewport 1,2 3,4", "Terminate"));
}

// The words after the two that a message carries were never passed, and must not be read.
TEST(HostMessages, CarryKindSeverityAndTwoWords) {
  std::vector<intptr_t> heard;
  HostStatus status{};
  status.data = &heard;
  // The lambda captures nothing, as a plain function pointer requires, and reaches the vector
  // through data. It copies all VEK_STATUS_ARGUMENTS words, so the expected lists end in zeros
  // where no word was passed.
  status.callback = [](void* data, int kind, int code, int, int, int severity, intptr_t* words) {
    std::vector<intptr_t>& record = *static_cast<std::vector<intptr_t>*>(data);
    record = {kind, code, severity};
    record.insert(record.end(), words, words + VEK_STATUS_ARGUMENTS);
    return 1;
  };
  const auto setup = std::make_unique<SetupBlock>();
  EXPECT_EQ(ask_yesno(setup.get(), 1, intptr_t{0}, intptr_t{0}), 0) << "nobody is there to answer";
  setup->status = &status;
  message(setup.get(), 4867, intptr_t{5}, intptr_t{6});
  EXPECT_THAT(heard, ElementsAre(1, 4867, 1, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0));
  // The callback's 1 means yes, which the caller gets back as 61.
  EXPECT_EQ(ask_yesno(setup.get(), 784, intptr_t{7}, intptr_t{8}), 61);
  EXPECT_THAT(heard, ElementsAre(2, 784, 2, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0));
  set_err(setup.get(), 3);
  EXPECT_EQ(setup->error, 3);
}

}  // namespace
