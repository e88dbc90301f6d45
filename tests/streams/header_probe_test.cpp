/*
 * Probes document headers for a bounding box and a page count, each case giving the text, the
 * expected result and the expected values. The box is read from a published import, the page count
 * from a named file.
 */
#include "streams/header_probe.h"

#include <gtest/gtest.h>

#include "tests/support/published_import.h"
#include "tests/support/scratch_folder.h"

namespace {

// The first valid box counts, but after "(atend)" the last one does. Comments inside an embedded
// document are ignored, however deeply nested, and an empty box such as 10 10 10 20 ends the
// search with 0.
TEST(HeaderProbe, FindsTheBoundingBox) {
  const std::string key = "%%BoundingBox:";
  const struct {
    std::string text;
    int result;
    std::vector<float> box = {0, 0, 0, 0};
  } cases[] = {
      {"%!\r\n" + key + "-1.5\t.5  612 792 x\r\n" + key + " 1 2 3 4\n", 1, {-1.5, 0.5, 612, 792}},
      {key + " (AtEnd)\n" + key + " 1 2 3 4\n" + key + " 5 6 7 8\n" + key + " bad\n", 1, {5, 6, 7, 8}},
      {key + "\n" + key + " 0 0 612\n" + key + " +1 0 9 9\n" + key + " 1 2 3 4", 1, {1, 2, 3, 4}},
      {std::string(255, '%') + key + " 1 2 3 4", 1, {1, 2, 3, 4}},
      {"%%BeginDocument: a\n%%BeginDocument: b\n%%EndDocument\n" + key + " 1 2 3 4\n%%EndDocument\n", 0},
      {"%%BeginDocument: a\n" + key + " 1 2 3 4\n%%EndDocument\n" + key + " 5 6 7 8", 1, {5, 6, 7, 8}},
      {key + " (atend)\n%%BeginDocument: a\n" + key + " 1 2 3 4\n" + key + " 5 6 7 8", 1, {5, 6, 7, 8}},
      {key + " 10 10 10 20\n" + key + " 1 2 3 4", 0},
      {key + " 0 0 40000 10", 0},
      {key + " 0 0 9 " + std::string(200, '9'), 0},
      {" " + key + " 1 2 3 4", 0},
      {"", -1},
  };
  PublishedImport import;
  for (const auto& test : cases) {
    import.supply(test.text);
    // Starts as zeros, so the cases without a box also show that nothing was stored.
    std::vector<float> box(4);
    EXPECT_EQ(psbbox("", box.data()), test.result) << test.text;
    EXPECT_EQ(box, test.box) << test.text;
    EXPECT_EQ(lpMetafile, nullptr);
  }
}

// A number too large is capped at INT32_MAX, and a missing file leaves the count at -1.
TEST(HeaderProbe, CountsPagesAlsoOutsideAnImport) {
  const ScratchFolder folder;
  const struct {
    const char* text;
    int result, count;
  } cases[] = {
      {"%%Pages: 12 1\n%%Pages: 3\n%%BoundingBox: 1 2 3 4\n", 1, 12},
      {"%%Pages: (atend)\n%%Pages: 1\n%%Pages: 7\n", 1, 7},
      {"%%Pages: -1\n%%Pages: 0\n%%Pages: 2\n", 0, -1},
      {"%%Pages: 99999999999999999999", 1, INT32_MAX},
      {nullptr, 1, -1},
  };
  for (const auto& test : cases) {
    if (test.text) write_file("input", test.text);
    const char* const name = test.text ? "input" : "missing";
    int32_t count = -1;
    float box[4];
    EXPECT_EQ(psnpages(name, &count), test.result);
    EXPECT_EQ(count, test.count);
    // Without an import there is no box, not even for the first case, whose file has one.
    EXPECT_EQ(psbbox(name, box), -1);
  }
}

}  // namespace
