// An SVG file as an independent viewer draws it. Link PNG::PNG.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

class Rendering {
 public:
  // Throws when the file is not well-formed. Leaves a PNG beside it.
  Rendering(const std::string& svg, int width, int height) : width_(width), height_(height) {
    const std::string png = svg + ".png";
    const std::string size = " -w " + std::to_string(width) + " -h " + std::to_string(height);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (std::system(("rsvg-convert" + size + " -o '" + png + "' '" + svg + "'").c_str()) != 0 ||
        !png_image_begin_read_from_file(&image, png.c_str())) {
      throw std::runtime_error("cannot render " + svg);
    }
    image.format = PNG_FORMAT_RGBA;
    pixels_.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr);
  }

  // The nearest of blacK, Red, Green, Yellow, Blue, Magenta, Cyan and White, or '.' where nothing is painted.
  char color_at(int x, int y) const {
    const uint8_t* pixel = &pixels_[4 * (y * width_ + x)];
    return pixel[3] < 128 ? '.' : "KRGYBMCW"[pixel[0] / 128 + pixel[1] / 128 * 2 + pixel[2] / 128 * 4];
  }

  // The colours at the centres of a grid, top row first, with a blank between rows.
  std::string sketch(int columns, int rows) const {
    std::string text;
    for (int row = 0; row < rows; ++row) {
      if (row > 0) text += ' ';
      for (int column = 0; column < columns; ++column) {
        text += color_at((2 * column + 1) * width_ / (2 * columns), (2 * row + 1) * height_ / (2 * rows));
      }
    }
    return text;
  }

  bool operator==(const Rendering&) const = default;

  // The last column that is painted in a colour, or -1.
  int right_edge(char color) const {
    for (int x = width_ - 1; x >= 0; --x) {
      for (int y = 0; y < height_; ++y) {
        if (color_at(x, y) == color) return x;
      }
    }
    return -1;
  }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};
