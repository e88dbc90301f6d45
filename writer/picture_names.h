// The file name of each picture, made from the one output name of an import.
#pragma once

#include <string>
#include <string_view>

// The number at the end of a picture's name, or `otherwise`.
int page_number(std::string_view picture_name, int otherwise);

struct PictureNames {
  std::string output_name;
  bool is_plain = false;  // a "%d" in the name is just text

  std::string path(int page, bool is_first) const;
};
