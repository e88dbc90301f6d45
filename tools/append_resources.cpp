// Appends files to another file as resources, in the form in which the filter looks for its built-in files.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/resource.h"

namespace {

bool complain(const char* problem, std::string_view subject) {
  // The copy supplies the closing null that %s needs and a string_view may lack.
  std::fprintf(stderr, "append_resources: %s: %s\n", problem, std::string(subject).c_str());
  return false;
}

bool append(const char* target, std::string_view argument) {
  uint32_t id = 0;
  const auto [rest, error] = std::from_chars(argument.data(), argument.data() + argument.size(), id);
  // "12=a.png" gives id 12 and leaves rest at the equals sign. For "12" alone, rest is at the
  // argument's closing null, so the argument must be null-terminated, as those of main are.
  if (error != std::errc() || *rest != '=') return complain("not of the form ID=PATH", argument);
  std::ifstream source(rest + 1, std::ios::binary);
  if (!source) return complain("cannot read", rest + 1);
  std::vector<uint8_t> data(std::istreambuf_iterator<char>(source), {});
  // The resource only points into data, which must outlive the call below.
  const UloResource resource{RES_IMAGE, id, static_cast<uint32_t>(data.size()), data.data()};
  return uloAddResource(target, &resource) == 0 || complain("cannot write", target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: append_resources FILE ID=PATH...\n", stderr);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    // The first failure stops the run; resources appended before it stay in the file.
    if (!append(argv[1], argv[i])) return 1;
  }
  return 0;
}
