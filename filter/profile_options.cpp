/*
 * Turns a profile into the settings of a setup, reading from two kinds of section. The filter's
 * own section says which mode is current and which driver belongs to a mode; the section named by
 * setup.mode_name holds the settings. So mode_name has to be filled before xLoadProfile runs, and
 * SetDriverMode does that itself by searching the modes for a driver. Values come back as strings,
 * empty when absent, and an empty string means the default or the end of a numbered list.
 */
#include "filter/profile_options.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "base/find_or_trap.h"
#include "base/trap.h"
#include "filter/module_data.h"
#include "filter/string_table.h"
#include "runtime/profile.h"
#include "runtime/text.h"

namespace {

// Room for values, their NUL included.
constexpr uint32_t kColorValueSize = 50;
constexpr uint32_t kFontValueSize = 150;
constexpr uint32_t kKeyListSize = 4096;

// Sets keys such as "~Mode" apart from the mode names that share the filter's section.
constexpr char kControlKeyMark = '~';
// The mark stays part of the mode's name, and so of the name of its section.
constexpr char kPreferredModeMark = '*';

std::string table_text(int16_t id) {
  char text[VEK_NAME_SIZE];
  LoadString(hDLLModule, id, text, sizeof text);
  return text;
}

void read_profile(const SetupBlock& setup, const char* section, const char* key, char* value, uint32_t size) {
  // Without a profile the buffer is left alone. Both callers pass zeroed buffers, so they then see
  // an empty value or an empty list.
  if (!setup.profile_path[0]) return;
  find_or_trap([&] { return GetPrivateProfileString(section, key, "", value, size, setup.profile_path); });
}

// The size counts the NUL, so a longer value is cut to size - 1 characters.
std::string profile_value(const SetupBlock& setup, const char* section, const std::string& key, uint32_t size) {
  std::vector<char> value(size);
  read_profile(setup, section, key.c_str(), value.data(), size);
  return value.data();
}

std::string mode_value(const SetupBlock& setup, const std::string& key, uint32_t size = VEK_NAME_SIZE) {
  return profile_value(setup, setup.mode_name, key, size);
}

// Both arguments are numbers of table texts. An absent key reads as empty and so matches none of
// the words asked for here.
bool option_is(const SetupBlock& setup, StringId key, int16_t value) {
  return equal_ignoring_case(mode_value(setup, table_text(key)), table_text(value));
}

// "Color[007]" and the like.
std::string numbered_key(StringId stem, int number) {
  // Pads to three digits: 7 becomes "7" behind two zeros. The number must lie in 0 to 999, as the
  // unsigned subtraction would wrap for a longer one.
  const std::string digits = std::to_string(number);
  return table_text(stem) + '[' + std::string(3 - digits.size(), '0') + digits + ']';
}

// The inner sum is made first because it yields a std::string; adding '.' straight to a character
// pointer would move the pointer.
std::string driver_name(int32_t number) { return szUL_Filter + ('.' + std::to_string(number)); }

// The low eight bits of the number that a token starts with.
uint8_t color_component(std::string_view token) {
  const bool negative = take_sign(token);
  // "300" gives 44, which is 300 - 256, and "-1" gives 255 once the negated value is cut to eight
  // bits again.
  const auto value = static_cast<uint8_t>(leading_number(token, 10));
  return negative ? -value : value;
}

void store_color(SetupBlock& setup, int index, std::string_view value) {
  // Each call moves value past the token it answers. From (10,44,20), "Olive" come 10, 44 and 20,
  // then the blank, then Olive.
  setup.colors[index][0] = color_component(take_token(value, "( ,"));
  setup.colors[index][1] = color_component(take_token(value, ", "));
  setup.colors[index][2] = color_component(take_token(value, ", )"));
  take_token(value, ",\"");  // the blank before the name
  store_cut(setup.color_names[index], take_token(value, "\""));
}

// The profile reader has taken the outermost quotes off the value.
void store_font(SetupBlock& setup, int index, std::string_view value) {
  // With the outer quotes gone, the example in the header reads Times-Roman", "Roman:Times Roman,
  // so this token is Times-Roman with a quote behind it.
  const std::string_view quoted = take_token(value, ",");
  // The last character is that closing quote. A token that starts with a quote comes from an empty
  // name, written as "", and is stored as empty.
  store_cut(setup.postscript_fonts[index], quoted.starts_with('"') ? "" : quoted.substr(0, quoted.size() - 1));
  take_token(value, ",\"");  // the blank before the device's name
  store_cut(setup.device_fonts[index], take_token(value, ",\""));
}

// The modes of the profile, the preferred ones first.
std::vector<std::string> mode_names(const SetupBlock& setup) {
  // The reader is told of one byte less than there is. That last byte stays zero, so the walk
  // below meets an empty string and stops even when the list fills its room.
  std::vector<char> keys(kKeyListSize + 1);
  read_profile(setup, szUL_Filter, nullptr, keys.data(), kKeyListSize);
  std::vector<std::string> modes;
  for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
    if (*key != kControlKeyMark) modes.emplace_back(key);
  }
  // The partition is stable, so modes keep the order of the profile within both groups, and the
  // first match in enter_mode_of_driver is predictable.
  std::stable_partition(modes.begin(), modes.end(), [](const auto& mode) { return mode[0] == kPreferredModeMark; });
  return modes;
}

bool enter_mode_of_driver(SetupBlock& setup, const std::string& driver) {
  for (const std::string& mode : mode_names(setup)) {
    if (!equal_ignoring_case(profile_value(setup, szUL_Filter, mode, sizeof setup.driver_name), driver)) continue;
    // A name that does not fit is passed over, since a shortened one would point at a different
    // section.
    if (!store_whole(setup.mode_name, mode)) continue;
    // Runs after mode_name is stored, because the settings are read from that section. Its answer
    // is not used: a mode counts as entered even when its section names no driver.
    xLoadProfile(setup, true, true);
    return true;
  }
  return false;
}

}  // namespace

std::string current_mode_name(const SetupBlock& setup) {
  return profile_value(setup, szUL_Filter, table_text(kTextMode), sizeof setup.mode_name);
}

bool xLoadProfile(SetupBlock& setup, bool fonts, bool colors) {
  // The driver comes from the mode's section, not from the filter's. When it is empty, colours,
  // fonts and options keep their earlier values.
  if (!store_cut(setup.driver_name, mode_value(setup, table_text(kTextDriver)))) return false;
  store_cut(setup.color_table_source, mode_value(setup, table_text(kTextColorTableSource)));
  if (colors) xLoadColors(setup);
  if (fonts) xLoadFontMap(setup);
  // Has to follow the loading of colours, which sets color_count. With the source "FILE" the table
  // is still loaded but counts as unused; without loading, the count of an earlier call serves.
  setup.colors_used = equal_ignoring_case(setup.color_table_source, table_text(kTextFile)) ? 0 : setup.color_count;
  SetOptions(setup);
  return true;
}

void xLoadColors(SetupBlock& setup) {
  // The field itself is the loop counter, so it is right wherever the loop ends. With Color[000],
  // Color[001] and Color[003] present it stops at 2.
  for (setup.color_count = 0; setup.color_count < VEK_MAX_COLORS; ++setup.color_count) {
    const std::string value = mode_value(setup, numbered_key(kTextColor, setup.color_count), kColorValueSize);
    if (value.empty()) break;
    store_color(setup, setup.color_count, value);
  }
}

void xLoadFontMap(SetupBlock& setup) {
  for (setup.font_count = 0; setup.font_count < VEK_MAX_FONTS; ++setup.font_count) {
    // Keys count from 1 and the arrays from 0: Font[001] fills entry 0.
    const std::string value = mode_value(setup, numbered_key(kTextFont, setup.font_count + 1), kFontValueSize);
    if (value.empty()) break;
    store_font(setup, setup.font_count, value);
  }
}

void SetOptions(SetupBlock& setup) {
  FilterOptions& options = setup.options;
  options.box_mode = VEK_BOX_FROM_COMMENT;
  // A box mode's number is also the number of its text, so "Auto" in the profile selects
  // VEK_BOX_COMPUTE_IF_MISSING. Other words leave the default.
  for (const int16_t mode : {VEK_BOX_COMPUTE_IF_MISSING, VEK_BOX_COMPUTE_ALWAYS}) {
    if (option_is(setup, kTextBoxMode, mode)) options.box_mode = mode;
  }
  options.device_fonts = option_is(setup, kTextDeviceFonts, kTextDeviceFontsOn);
  options.send_postscript = option_is(setup, kTextSendPostScript, kTextSendPostScriptOn);
}

void xUseDefaultSettings(SetupBlock& setup) {
  setup.mode_name[0] = '\0';
  store_cut(setup.driver_name, driver_name(0));
  LoadString(hDLLModule, kTextFile, setup.color_table_source, sizeof setup.color_table_source);
  setup.settings_word = 0;
  setup.colors_used = 0;
  // With no profile path the reads come back empty, which leaves the box mode at its default and
  // both switches off.
  SetOptions(setup);
}

int SetDriverMode(int32_t number, SetupBlock* setup) {
  return trap_guard(1, [&] {
    const std::string driver = driver_name(number);
    if (enter_mode_of_driver(*setup, driver)) return 0;
    // Colours, fonts and options are left as they were.
    store_cut(setup->driver_name, driver);
    return 1;
  });
}
