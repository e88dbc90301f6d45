#include "runtime/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <vek/setup.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/descriptor.h"
#include "runtime/guard.h"
#include "runtime/system_failure.h"
#include "runtime/text.h"

namespace {

constexpr char kDefaultProfile[] = "ULO.INI";

using Lines = std::vector<std::string>;

// ---- Lines and numbers

// What comes before a line's comment.
std::string_view INIstripcomment(std::string_view line) { return line.substr(0, line.find(';')); }

// Removes a character from both ends: all of them, but of double quotes only one at each end.
std::string_view INItrim(std::string_view text, char c) {
  const size_t limit = c == '"' ? 1 : text.size();
  for (size_t i = 0; i < limit && text.starts_with(c); ++i) text.remove_prefix(1);
  for (size_t i = 0; i < limit && text.ends_with(c); ++i) text.remove_suffix(1);
  return text;
}

enum class Keep { kNothing, kBracketsAndQuotes };

// Takes off a line's comment and outer blanks. Where quotes go, a doubled one stays as a single one.
std::string INIcleanline(std::string_view line, Keep keep) {
  std::string clean;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (is_line_end(c)) continue;
    if (keep == Keep::kBracketsAndQuotes || (c != '"' && c != '[' && c != ']')) {
      clean += c;
    } else if (line.substr(i).starts_with("\"\"")) {
      clean += line[++i];
    }
  }
  return std::string(INItrim(INIstripcomment(clean), ' '));
}

// The leading decimal digits; a sign is no digit.
int32_t INIatoi(std::string_view text) { return static_cast<int32_t>(leading_number(text, 10)); }

// The hexadecimal digits behind "0x"; nothing for a text that begins otherwise.
std::optional<int32_t> INIhextol(std::string_view text) {
  if (!equal_ignoring_case(text.substr(0, 2), "0x")) return std::nullopt;
  return static_cast<int32_t>(leading_number(text.substr(2), 16));
}

bool ends_section(std::string_view line) { return line.starts_with('['); }

bool names_section(std::string_view line, std::string_view section) {
  return equal_ignoring_case(INIcleanline(line, Keep::kNothing), section);
}

// ---- Files

// The path of a profile in the folder INIDIR; empty when there is no such folder.
std::string in_profile_folder(std::string_view name, size_t folder_limit = SIZE_MAX) {
  std::string path(text_or_empty(std::getenv("INIDIR")));
  if (path.empty() || path.size() >= folder_limit) return {};
  if (!path.ends_with('/')) path += '/';
  return path.append(name);
}

std::string default_profile_name(const char* module_path) {
  std::string base(module_path);
  return std::string(s_getname(base.data(), module_path)) + ".ini";
}

// Opens a profile, and leaves the path that opened in `path`.
OwnedFile open_profile(std::string& path, int32_t mode) {
  errno = 0;
  if (OwnedFile file = open_file(path.c_str(), mode); file || system_failed()) return file;
  std::string other = in_profile_folder(path);
  OwnedFile file = open_file(other.c_str(), mode);
  if (file) path = std::move(other);
  return file;
}

// All lines, of any length, the last one with or without a line end. Nothing when reading fails.
std::optional<Lines> read_lines(UloFile* file) {
  Lines lines;
  std::string line;
  char c = 0;
  int32_t result;
  for (char previous = 0; (result = uloRead(file, &c, 1)) == 1; previous = c) {
    if (!is_line_end(c)) {
      line += c;
    } else if (c == '\r' || previous != '\r') {
      lines.push_back(std::exchange(line, {}));
    }
  }
  if (result < 0) return std::nullopt;
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool write_lines(const char* path, const Lines& lines, int line_format) {
  OwnedFile file = open_file(path, ULO_READWRITE);
  if (!file) return false;
  uloSetLineFormat(file.get(), line_format);
  for (const std::string& line : lines) {
    const auto length = static_cast<int32_t>(line.size());
    if (uloWriteLine(file.get(), line.data(), length) != length) return false;
  }
  return uloClose(file.release()) == 0;
}

// The new text is written beside the profile, because only a rename within one file system is atomic. A profile
// reached through a link is replaced where it really is, and keeps its permissions.
bool replace_profile(const std::string& name, const Lines& lines, int line_format) {
  char real_path[PATH_MAX];
  const std::string path = realpath(name.c_str(), real_path) ? real_path : name;
  std::string draft = path + ".XXXXXX";
  const OwnedDescriptor descriptor(mkostemp(draft.data(), O_CLOEXEC));
  if (!descriptor) return false;
  struct stat old;
  const bool replaced = write_lines(draft.c_str(), lines, line_format) &&
                        (stat(path.c_str(), &old) != 0 || fchmod(descriptor.get(), old.st_mode & ACCESSPERMS) == 0) &&
                        fsync(descriptor.get()) == 0 && std::rename(draft.c_str(), path.c_str()) == 0;
  if (!replaced) delete_file(draft.c_str());
  return replaced;
}

// ---- Reading

struct Entry {
  std::string name;
  std::string value;
};

std::optional<Entry> parse_entry(std::string_view line) {
  const std::string clean = INIcleanline(line, Keep::kBracketsAndQuotes);
  const size_t start = clean.find_first_not_of('=');
  if (start == clean.npos) return std::nullopt;
  const size_t end = clean.find('=', start);
  return Entry{clean.substr(start, end - start), end == clean.npos ? "" : clean.substr(end + 1)};
}

// The entries of all sections with this name, or nothing when the profile has no such section. The line that ends one
// of them is not taken for the start of another.
std::optional<std::vector<Entry>> read_section(std::string path, std::string_view name) {
  const std::string section = INIcleanline(name, Keep::kNothing);
  const OwnedFile file = open_profile(path, ULO_READ);
  std::vector<Entry> entries;
  bool inside = false;
  bool met = false;
  for (const std::string& line : read_lines(file.get()).value_or(Lines())) {
    if (!inside) {
      inside = !section.empty() && names_section(line, section);
      met = met || inside;
    } else if (ends_section(line)) {
      inside = false;
    } else if (auto entry = parse_entry(line)) {
      entries.push_back(std::move(*entry));
    }
  }
  if (!met) return std::nullopt;
  return entries;
}

size_t fill_buffer(std::span<char> buffer, std::string_view text) {
  std::fill(buffer.begin(), buffer.end(), '\0');
  return store_cut(buffer, text);
}

// Lists the names, each behind the one before with its NUL, and a further NUL behind the last. A name that no longer
// fits is cut to what does and ends the list. Answers the bytes in front of the list's last NUL, which is what was
// written of the names and their separators, and 0 for an empty list: a section that is there but empty.
size_t list_names(const std::vector<Entry>& entries, std::span<char> buffer) {
  fill_buffer(buffer, "");
  // The buffer's last byte stays NUL, to end the list.
  const std::span<char> room = buffer.first(buffer.size() - 1);
  size_t used = 0;
  for (const Entry& entry : entries) {
    const size_t stored = store_cut(room.subspan(used), entry.name);
    if (stored > 0) used += stored + 1;
    if (stored < entry.name.size() || used >= room.size()) break;
  }
  return used;
}

// ---- Writing

// One call's change to a profile.
struct Edit {
  std::string section;
  const char* key;
  const char* value;

  std::string entry() const { return std::string(key) + '=' + value; }

  bool matches(std::string_view line) const {
    return equal_ignoring_case(INItrim(INIstripcomment(line.substr(0, line.find('='))), ' '), key);
  }
};

// What becomes of a section, given with its header.
Lines edit_section(Lines section, const Edit& edit) {
  if (!edit.key) return {};
  const auto matches = [&](const std::string& line) { return edit.matches(line); };
  const bool present = std::any_of(section.begin() + 1, section.end(), matches);
  if (!present) {
    if (edit.value) section.push_back(edit.entry());
  } else if (edit.value) {
    std::replace_if(section.begin() + 1, section.end(), matches, edit.entry());
  } else {
    section.erase(std::remove_if(section.begin() + 1, section.end(), matches), section.end());
    if (section.size() == 1) section.clear();
  }
  return section;
}

Lines edit_profile(const Lines& lines, const Edit& edit) {
  Lines edited;
  bool met = false;
  for (auto line = lines.begin(); line != lines.end();) {
    if (ends_section(*line) && names_section(*line, edit.section)) {
      const auto end = std::find_if(line + 1, lines.end(), ends_section);
      const Lines section = edit_section({line, end}, edit);
      edited.insert(edited.end(), section.begin(), section.end());
      met = true;
      line = end;
    }
    if (line != lines.end()) edited.push_back(*line++);
  }
  if (!met && edit.key && edit.value) edited.insert(edited.end(), {"", '[' + edit.section + ']', edit.entry()});
  return edited;
}

bool rewrite_profile(std::string path, const Edit& edit) {
  const OwnedFile file = open_profile(path, ULO_READ);
  // What cannot be read must not be replaced.
  if (!file && access(path.c_str(), F_OK) == 0) return false;
  const int line_format = file ? uloGetLineFormat(file.get()) : ULO_LINE_LF;
  const auto lines = read_lines(file.get());
  if (!lines) return false;
  const Lines edited = edit_profile(*lines, edit);
  return edited == *lines || replace_profile(path, edited, line_format);
}

}  // namespace

int GetProfileDirectory(char* name, const char* module_path) {
  const std::span<char> field(name, VEK_PATH_SIZE);
  return memory_guard(1, [&] {
    if (!*name && module_path && !store_whole(field, default_profile_name(module_path))) return 1;
    const std::string path = in_profile_folder(name, VEK_NAME_SIZE);
    if (file_exists(path.c_str())) return store_whole(field, path) ? 0 : 1;
    return file_exists(name) ? 0 : 1;
  });
}

UloFile* INIopen(char* name, uint32_t size, int32_t mode) {
  return memory_guard<UloFile*>(nullptr, [&] {
    std::string path = name;
    OwnedFile file = open_profile(path, mode);
    return size == 0 || path == name || store_whole({name, size}, path) ? file.release() : nullptr;
  });
}

void INIclose(UloFile* file) { uloClose(file); }

int GetPrivateProfileString(const char* section, const char* key, const char* fallback, char* buffer, uint32_t size,
                            const char* profile) {
  if (!section || !*section || !fallback || !buffer || size == 0) return 0;
  const std::span<char> out(buffer, size);
  // The answer is always the length of what the buffer holds, so a cut default answers its cut length.
  const size_t fallback_length = fill_buffer(out, fallback);
  return static_cast<int>(memory_guard(fallback_length, [&] {
    const std::optional<std::vector<Entry>> entries = read_section(std::string(text_or_empty(profile)), section);
    if (!entries) return fallback_length;
    if (!key) return list_names(*entries, out);
    for (const Entry& entry : *entries) {
      if (equal_ignoring_case(entry.name, key)) return fill_buffer(out, INItrim(entry.value, '"'));
    }
    return fallback_length;
  }));
}

int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t fallback, const char* profile) {
  char value[32];
  if (GetPrivateProfileString(section, key, "", value, sizeof value, profile) == 0) return fallback;
  return INIhextol(value).value_or(INIatoi(value));
}

int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* profile) {
  if (!section || !profile) return 0;
  memory_guard(false, [&] { return rewrite_profile(profile, {INIcleanline(section, Keep::kNothing), key, value}); });
  return 0;
}

int GetProfileString(const char* section, const char* key, const char* fallback, char* buffer, uint32_t size) {
  return GetPrivateProfileString(section, key, fallback, buffer, size, kDefaultProfile);
}

int32_t GetProfileInt(const char* section, const char* key, int32_t fallback) {
  return GetPrivateProfileInt(section, key, fallback, kDefaultProfile);
}

int WriteProfileString(const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, kDefaultProfile);
}
