/*
 * Puts the page number in place of each mark in the output name or, without marks, before the
 * extension on later pages.
 */
#include "writer/picture_names.h"

#include <charconv>

namespace {

constexpr std::string_view kPageMark = "%d";
constexpr size_t kNowhere = std::string::npos;

size_t extension_start(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0. A leading dot, as in "a/.svg", starts no extension.
  const size_t name = path.rfind('/') + 1, dot = path.rfind('.');
  return dot != kNowhere && dot > name ? dot : path.size();
}

}  // namespace

int page_number(std::string_view picture_name, int otherwise) {
  const std::string_view digits = picture_name.substr(picture_name.find_last_not_of("0123456789") + 1);
  int page = otherwise;
  // Leaves `page` as it was when there are no digits or the number overflows an int.
  std::from_chars(digits.data(), digits.data() + digits.size(), page);
  return page;
}

std::string PictureNames::path(int page, bool is_first) const {
  const std::string number = std::to_string(page);
  std::string name = output_name;
  size_t mark = is_plain ? kNowhere : name.find(kPageMark);
  // Page 3 of "out.svg" gives "out-3.svg".
  if (mark == kNowhere && !is_first) name.insert(extension_start(name), '-' + number);
  for (; mark != kNowhere; mark = name.find(kPageMark, mark)) name.replace(mark, kPageMark.size(), number);
  return name;
}
