/*
 * Sends bitmaps and patterns to the writer in bands of rows, then checks what a viewer sees and
 * how many images the SVG holds. begin_bitmap keeps the width and precision that later bands need,
 * so it comes before band and bands. In the one-bit bitmaps a clear bit shows the fill colour,
 * red, and a set bit the auxiliary colour, blue, or nothing when the bitmap is transparent.
 */
#include <random>

#include "tests/writer/loaded_writer.h"

namespace {

using testing::SizeIs;

// The corner of the first cell, the corner diagonally opposite, and the corner where the first row
// ends. As y grows upwards, the first row runs along the top.
const std::vector<int> kUpright = {0, 400, 400, 0, 400, 400};

class Images : public LoadedWriter {
 protected:
  void begin_bitmap(const std::vector<int>& corners, int16_t width, int16_t height, int16_t precision,
                    bool transparent = false) {
    width_ = width;
    precision_ = precision;
    call<cgiFillColour>(&kRed);
    call<cgiAuxColour>(&kBlue);
    call<cgiBeginBitmap>(points(corners).data(), std::array{width, height}.data(), &precision, 1, 1, word(3),
                         transparent);
  }

  // Passes kUpright even when the bitmap began with other corners; the turned and slanted cases
  // show that the corners given to begin_bitmap decide the place.
  void band(int16_t rows, const uint8_t* cells) {
    call<cgiCellArray>(points(kUpright).data(), std::array{width_, rows}.data(), &precision_, 1, cells);
  }

  // One-bit rows of at most eight cells, a band for each.
  void bands(std::initializer_list<uint8_t> rows) {
    for (const uint8_t row : rows) band(1, std::array<uint8_t, 4>{row}.data());
  }

  static auto embedded_images() { return matches(read_file("out.svg"), "(<image)"); }

 private:
  int16_t width_ = 0;
  int16_t precision_ = 0;
};

// The widths put the rows' ends on and beside the compressor's and the filter's blocks.
TEST_F(Images, JoinTheirBandsAndKeepEverySample) {
  constexpr int kHeight = 200, kBandRows = 25;
  for (const int16_t width : {1, 6, 201}) {
    const int stride = (3 * width + TOBZ_ROW_ALIGNMENT - 1) / TOBZ_ROW_ALIGNMENT * TOBZ_ROW_ALIGNMENT;
    std::vector<uint8_t> cells(stride * kHeight);
    std::generate(cells.begin(), cells.end(), std::mt19937(width));
    begin();
    begin_bitmap(kUpright, width, kHeight, TOBZ_CELLS_RGB);
    for (int row = 0; row < kHeight; row += kBandRows) band(kBandRows, &cells[row * stride]);
    call<cgiEndBitmap>();
    finish();
    ASSERT_THAT(embedded_images(), SizeIs(1));

    // Relies on the single image asserted above, as a second one would be decoded into the same
    // file.
    ASSERT_EQ(std::system("grep -o 'base64,[^\"]*' out.svg | cut -d, -f2 | base64 -d > cells.png"), 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, "cells.png"));
    ASSERT_EQ(std::pair(image.width, image.height), std::pair(uint32_t(width), uint32_t{kHeight}));
    std::vector<uint8_t> decoded = cells;  // the padding of the rows is left as it is
    // Wipes the samples that came with the copy, so that they can match again only if the PNG
    // supplies them.
    for (int row = 0; row < kHeight; ++row) std::fill_n(&decoded[row * stride], 3 * width, 0);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), stride, nullptr));
    EXPECT_TRUE(decoded == cells) << width;
  }
}

TEST_F(Images, TakeTheirShapeAndColours) {
  const struct {
    std::vector<int> corners;
    bool transparent;
    const char* expected;
  } cases[] = {
      {kUpright, false, "RRRB RBBB BBBB BBBB"},
      {kUpright, true, "RRR. R... .... ...."},
      {{0, 0, 400, 400, 400, 0}, true, ".... .... R... RRR."},
      {{0, 0, 400, 400, 0, 400}, true, ".... R... R... RR.."},
      {{-50, 400, 750, 0, 350, 400}, true, "RRR. .R.. .... ...."},
  };
  // Row 0x10 is 0001, so it shows RRRB. In the last case each row starts 100 units further right,
  // so the second, 0111, has its one red cell in the second square.
  for (const auto& [corners, transparent, expected] : cases) {
    begin();
    begin_bitmap(corners, 4, 4, TOBZ_CELLS_ONE_BIT, transparent);
    bands({0x10, 0x70, 0xF0, 0xF0});
    call<cgiEndBitmap>();
    EXPECT_EQ(sketch(), expected);
  }
}

// The black square covers the end of the first row, but the second row arrives later and covers
// the black. The fourth row never comes and stays open.
TEST_F(Images, MayBeInterruptedAndMayEndEarly) {
  begin();
  begin_bitmap(kUpright, 4, 4, TOBZ_CELLS_ONE_BIT);
  bands({0x10});
  fill_square(kBlack, 200, 400);
  bands({0x70, 0xF0});
  EXPECT_EQ(sketch(), "RRKK RBBB BBBB ....");
  EXPECT_THAT(embedded_images(), SizeIs(2));
}

TEST_F(Images, DropRowsBeyondTheirHeight) {
  begin();
  begin_bitmap({0, 400, 400, 300, 400, 400}, 4, 1, TOBZ_CELLS_ONE_BIT);
  bands({0x10, 0x00});
  EXPECT_EQ(sketch(), "RRRB .... .... ....");
}

TEST_F(Images, ThinnerThanAUnitAreStillSeen) {
  begin();
  begin_bitmap({0, 350, 200, 350, 200, 350}, 1, 1, TOBZ_CELLS_ONE_BIT);
  bands({0x00});
  EXPECT_EQ(sketch(), "RR.. .... .... ....");
}

// Here a set bit takes the fill colour and clear bits stay open, the reverse of a bitmap. The tile
// is 200 units wide with cells of 100, so each square shows red at its top left only, and both
// share one image.
TEST_F(Images, TileAFigureAsAPattern) {
  const uint8_t cells[] = {0x80, 0, 0, 0, 0x00, 0, 0, 0};
  begin();
  call<cgiTransparency>(1);
  call<cgiPatternTable>(word(10), word(2), word(2), word(TOBZ_CELLS_ONE_BIT), cells);
  call<cgiPatternSize>(points({0, 200, 200, 0}).data());
  call<cgiInteriorStyle>(TOBZ_INTERIOR_PATTERN);
  call<cgiPatternIndex>(word(10));
  fill_square(kRed, 0, 200);
  fill_square(kRed, 200, 400);
  call<cgiInteriorStyle>(TOBZ_INTERIOR_SOLID);
  fill_square(kBlue, 0, 100);
  EXPECT_EQ(sketch(), "..R. .... R... B...");
  EXPECT_THAT(embedded_images(), SizeIs(1));
}

}  // namespace
