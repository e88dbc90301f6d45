// The built writer, driven through its slots as the filter drives it, in a scratch folder.
#pragma once

#include <gmock/gmock.h>
#include <vek/writer.h>

#include <regex>
#include <set>

#include "runtime/library.h"
#include "tests/support/rendering.h"
#include "tests/support/scratch_folder.h"

// From x, y, x, y, ...
inline std::vector<TobzPoint> points(const std::vector<int>& coordinates) {
  std::vector<TobzPoint> result(coordinates.size() / 2);
  for (size_t i = 0; i < result.size(); ++i) {
    result[i].x.integer = static_cast<int16_t>(coordinates[2 * i]);
    result[i].y.integer = static_cast<int16_t>(coordinates[2 * i + 1]);
  }
  return result;
}

// Black adds to the other three: ink(10, 200, 255, 100) is written as #910000, as 255 - 10 - 100
// is 145, or 0x91, and the other two channels stop at 0.
constexpr TobzColor ink(uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black) {
  TobzColor color{};
  color.components[0].value = cyan;
  color.components[1].value = magenta;
  color.components[2].value = yellow;
  color.components[3].value = black;
  return color;
}

inline constexpr TobzColor kRed = ink(0, 255, 255, 0), kBlue = ink(255, 255, 0, 0), kBlack = ink(255, 255, 255, 255);

// For the many slots that take a number by its address; it lives to the end of the statement.
template <typename Number>
const Number* by_address(const Number& number) {
  return &number;
}
// Fixes the type at 16 bits, where by_address(3) would give the address of an int.
inline const int16_t* word(const int16_t& number) { return &number; }

// The first group of every match.
inline std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  // The pattern needs a group, as one without it would yield an empty string for each match.
  const std::regex expression(pattern);
  return {std::sregex_token_iterator(text.begin(), text.end(), expression, 1), std::sregex_token_iterator()};
}

// Keeps one writer context open for the length of a test. A test calls begin, draws, and then
// calls finish or sketch, which also open the output again for the next begin.
class LoadedWriter : public testing::Test {
 protected:
  static constexpr int kSide = 400;

  LoadedWriter() { open("out.svg"); }
  // Runs before the members are destroyed, while the library is still loaded.
  ~LoadedWriter() override { call<cgiTerminate>(); }

  // The null pointers serve only to name the slot's return type and are never called. Arguments
  // are deduced first, so a null pointer must be written as nullptr; a 0 would arrive as an int.
  template <int kSlot, typename... Arguments>
  auto call(Arguments... arguments) -> decltype(tobz_slot<kSlot>(nullptr)(nullptr, arguments...)) {
    return tobz_slot<kSlot>(table_)(context_, arguments...);
  }

  int open(const char* name, const TobzOutput* output = nullptr) {
    return call<cgiOpen>(name, "", 0, reinterpret_cast<uintptr_t>(output), nullptr);
  }

  // A unit is 0.0635 mm, so the 400 units of a side make 25.4 mm, or 72 points.
  void begin(const char* name = "Page 1", const std::vector<int>& extent = {0, 0, kSide, kSide}) {
    call<cgiBeginPicture>(name);
    call<cgiVdcExtent>(points(extent).data());
    call<cgiScalingMode>(TOBZ_SCALING_METRIC, by_address(0.0635));
    call<cgiBeginPictureBody>();
  }

  // Ends the picture and answers its text. The next picture gets the same name.
  std::string finish() {
    call<cgiEndPicture>();
    EXPECT_EQ(pending_error(), 0);
    open("out.svg");
    return read_file("out.svg");
  }

  // Ends the picture and answers what is seen in its sixteen squares.
  std::string sketch() {
    // Each square is 100 units wide and is sampled at its centre, so fill_square(kRed, 0, 100)
    // alone gives ".... .... .... R...".
    finish();
    return Rendering("out.svg", kSide, kSide).sketch(4, 4);
  }

  int pending_error() {
    int32_t found = 0;
    int16_t error[2];
    call<cgiInquireError>(by_address(1), &found, error);
    return found ? error[0] : 0;
  }

  void polyline(const std::vector<int>& coordinates) {
    call<cgiPolyline>(static_cast<int16_t>(coordinates.size() / 2), points(coordinates).data());
  }

  void curves(const std::vector<int>& coordinates) {
    call<cgiPolyBezier>(word(static_cast<int16_t>(coordinates.size() / 2)), points(coordinates).data(), word(3));
  }

  // Starts a subpath of its own, so that a second square in the same figure or clip region becomes
  // a separate ring.
  void square(int low, int high) {
    call<cgiNewRegion>();
    polyline({low, low, high, low, high, high, low, high});
  }

  // Leaves the fill colour set afterwards, and paints with whatever interior style is in force.
  void fill_square(const TobzColor& color, int low = 0, int high = kSide) {
    call<cgiFillColour>(&color);
    call<cgiBeginFigure>();
    square(low, high);
    call<cgiEndFigure>();
  }

  static std::set<std::string> files() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename());
    return names;
  }

 private:
  // The order matters: the folder is entered before the library loads and removed after it is
  // unloaded, and the context must exist before its table is asked for.
  ScratchFolder folder_;
  OwnedLibrary library_{UnxLoadSharedLib(WRITER_PATH)};
  void* context_ = find_entry<C_OpenCGIProc>(library_.get(), "C_OpenCGI")(0);
  const TobzFuncTable* table_ = find_entry<C_GetTOBZAddrProc>(library_.get(), "C_GetTOBZAddr")(context_);
};
