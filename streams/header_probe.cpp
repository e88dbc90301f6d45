#include "streams/header_probe.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "base/scope_exit.h"
#include "base/trap.h"
#include "runtime/document_comments.h"
#include "runtime/text.h"
#include "streams/current_import.h"
#include "streams/file_stream.h"
#include "streams/ps_input.h"

namespace {

constexpr float kLargestExtent = 36000;

using Box = std::array<float, 4>;

// Reads a line without its end; a longer one goes on as the next line. Answers false when the data ended in it.
bool psdscline(FFs& input, std::string& line) {
  line.clear();
  while (line.size() < kLongestCommentLine) {
    const std::string_view text = as_text(input.window()).substr(0, kLongestCommentLine - line.size());
    if (text.empty()) return false;
    std::string_view part = text.substr(0, text.find('\n'));
    part = part.substr(0, part.find('\r'));
    line += part;
    const bool complete = part.size() < text.size();
    input.consume(part.size() + complete);
    if (complete) break;
  }
  return true;
}

// The value of the first comment with this keyword that `parse` accepts, or of the last one once a comment has
// deferred to the end. The comments of an included document say nothing about the one around it.
template <class Parse>
auto find_comment(FFs& input, std::string_view keyword, Parse parse) {
  decltype(parse("")) found;
  bool deferred = false;
  int64_t inclusion_depth = 0;
  std::string line;
  for (bool more = true; more && (deferred || !found);) {
    more = psdscline(input, line);
    if (line.starts_with("%%BeginDocument")) ++inclusion_depth;
    if (line.starts_with("%%EndDocument") && inclusion_depth > 0) --inclusion_depth;
    // A deferred comment comes last, and is still found behind an inclusion that is never closed.
    if (!line.starts_with(keyword) || (inclusion_depth > 0 && !deferred)) continue;
    const std::string_view values = line.c_str() + keyword.size();
    if (defers_to_end(values)) {
      deferred = true;
    } else if (const auto value = parse(values)) {
      found = value;
    }
  }
  return found;
}

// Whether a token looks like a number.
bool psbbox_isnum(std::string_view token) {
  return !token.empty() && token.find_first_not_of("0123456789.-") == token.npos;
}

std::optional<Box> parse_box(std::string_view values) {
  Box box;
  for (float& edge : box) {
    const std::string_view token = take_token(values, kCommentSeparators);
    if (!psbbox_isnum(token)) return std::nullopt;
    double value = 0;
    std::from_chars(token.data(), token.data() + token.size(), value);
    edge = static_cast<float>(value);
  }
  return box;
}

bool is_valid_extent(float low, float high) { return low < high && high - low <= kLargestExtent; }

// Answers what `probe` makes of the input, or `unreadable`. A memory handle is left as it was found.
template <class Probe>
int probe_input(std::string_view name, int unreadable, Probe probe) {
  const ScopeExit unlock([was_locked = lpMetafile != nullptr] {
    if (!was_locked) unlock_input_memory();
  });
  return trap_guard(unreadable, [&] {
    const Ref<FFs> input = open_import_input(name);
    return input ? probe(*input) : unreadable;
  });
}

// A DOS EPS file may hold an empty PostScript section, or one that lies past its end: then it has no document at all.
bool has_postscript(std::string_view name) {
  const Ref<FFs> program = postscript_of(open_import_input(name), 0, nullptr);
  return program && program->ffsPeek() != FFS_EOF;
}

}  // namespace

int psbbox(std::string_view name, float box[4]) {
  if (!G_Interp) return -1;
  return probe_input(name, -1, [&](FFs& input) {
    if (input.ffsPeek() == FFS_EOF || !has_postscript(name)) return -1;
    const Box found = find_comment(input, "%%BoundingBox:", parse_box).value_or(Box{});
    if (!is_valid_extent(found[0], found[2]) || !is_valid_extent(found[1], found[3])) return 0;
    std::ranges::copy(found, box);
    return 1;
  });
}

int psnpages(std::string_view name, int32_t* count) {
  return probe_input(name, 1, [&](FFs& input) {
    const int32_t found = find_comment(input, "%%Pages:", parse_count).value_or(0);
    if (found < 1) return 0;
    *count = found;
    return 1;
  });
}

bool is_pdf(std::string_view name) {
  return probe_input(name, 0, [](FFs& input) {
           std::string line;
           psdscline(input, line);
           return static_cast<int>(line.starts_with("%PDF-"));
         }) == 1;
}

int32_t count_pages(std::string_view name) {
  int32_t count = -1;
  return psnpages(name, &count) ? count : 1;
}
