/*
 * Matches text against a pattern by eating both from the front: a round takes a wildcard or a
 * literal stretch off the pattern, and what it covers off the text. For `a*c` and `abc`, `a` goes
 * first, then `c` is found at 1 in `bc`, and both end empty.
 */
#include "interp/wildcard.h"

#include "base/poll.h"

namespace {

constexpr char kAnyRun = '*';
constexpr char kAnyByte = '?';
constexpr char kQuote = '\\';

bool starts_with_wildcard(std::string_view pattern) {
  return pattern.starts_with(kAnyRun) || pattern.starts_with(kAnyByte);
}

std::string take_literal(std::string_view* pattern) {
  std::string literal;
  for (; !pattern->empty() && !starts_with_wildcard(*pattern); pattern->remove_prefix(1)) {
    // The byte after the quote skips the loop's wildcard test, so `\*` yields a plain star. A
    // quote that ends the pattern adds nothing.
    if (pattern->starts_with(kQuote)) pattern->remove_prefix(1);
    if (pattern->empty()) break;
    literal += pattern->front();
  }
  return literal;
}

}  // namespace

std::string ps_wildrun(std::string_view* pattern) {
  while (starts_with_wildcard(*pattern)) pattern->remove_prefix(1);
  return take_literal(pattern);
}

bool ps_wild(std::string_view text, std::string_view pattern) {
  poll_work(1 + text.size() + pattern.size());
  while (!pattern.empty()) {
    if (pattern.starts_with(kAnyRun)) {
      const std::string run = ps_wildrun(&pattern);
      // Nothing literal follows the wildcards, so whatever text is left matches.
      if (run.empty()) return true;
      const size_t found = text.find(run);
      if (found == text.npos) return false;
      text.remove_prefix(found + run.size());
    } else if (pattern.starts_with(kAnyByte)) {
      if (text.empty()) return false;
      text.remove_prefix(1);
      pattern.remove_prefix(1);
    } else {
      const std::string literal = take_literal(&pattern);
      if (!text.starts_with(literal)) return false;
      text.remove_prefix(literal.size());
    }
  }
  return text.empty();
}
