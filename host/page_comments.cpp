#include "host/page_comments.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/cancellation.h"
#include "host/failure.h"
#include "runtime/text.h"

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kLongestLine = 255;  // a longer line goes on as the next one
constexpr std::string_view kSeparators = " \t";
constexpr std::string_view kPagesKeyword = "%%Pages:";

bool defers_to_end(std::string_view values) {
  constexpr std::string_view kMarker = "ATEND";
  const std::string_view token = take_token(values, kSeparators);
  const size_t start = token.find_first_of("Aa");
  return start != token.npos && equal_ignoring_case(token.substr(start, kMarker.size()), kMarker);
}

std::optional<int64_t> parse_count(std::string_view values) {
  const std::string_view token = take_token(values, kSeparators);
  if (token.empty() || !std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int64_t count = std::numeric_limits<int32_t>::max();  // stays for a number beyond the range
  std::from_chars(token.data(), token.data() + token.size(), count);
  return std::min<int64_t>(count, std::numeric_limits<int32_t>::max());
}

class CommentReader {
 public:
  void take(std::string_view line) {
    if (!line.starts_with("%%")) return;
    if (line.starts_with("%%BeginDocument")) ++inclusion_depth_;
    if (line.starts_with("%%EndDocument") && inclusion_depth_ > 0) --inclusion_depth_;
    take_pages(line);
    if (inclusion_depth_ > 0) return;
    if (line.starts_with("%%Page:")) {
      ++comments_.begun;
      comments_.ends_inside_page = true;
    } else if (line.starts_with("%%PageTrailer") || line.starts_with("%%Trailer") || line.starts_with("%%EOF")) {
      comments_.ends_inside_page = false;
    }
  }

  PageComments result() const {
    PageComments comments = comments_;
    if (pages_ && *pages_ > 0) comments.declared = static_cast<uint32_t>(*pages_);
    return comments;
  }

 private:
  // The first count, or the last once a comment has deferred to the end; that is found behind an inclusion too.
  void take_pages(std::string_view line) {
    if (!line.starts_with(kPagesKeyword) || (pages_ && !deferred_)) return;
    if (inclusion_depth_ > 0 && !deferred_) return;
    const std::string_view values = line.substr(kPagesKeyword.size());
    if (defers_to_end(values)) {
      deferred_ = true;
    } else if (const auto count = parse_count(values)) {
      pages_ = count;
    }
  }

  PageComments comments_;
  std::optional<int64_t> pages_;
  bool deferred_ = false;
  int64_t inclusion_depth_ = 0;
};

}  // namespace

PageComments read_page_comments(int descriptor, const std::string& title) {
  CommentReader reader;
  std::vector<char> block(kBlockBytes);
  std::string line;
  for (off_t offset = 0;;) {
    const ssize_t count = pread(descriptor, block.data(), block.size(), offset);
    if (is_cancelled()) throw cancellation_of(title);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // the import reports a file that cannot be read
    offset += count;
    for (std::string_view rest(block.data(), static_cast<size_t>(count)); !rest.empty();) {
      const size_t room = kLongestLine - line.size();
      const size_t end = std::min(rest.find_first_of("\r\n"), room);
      line.append(rest.substr(0, std::min(end, rest.size())));
      if (end >= rest.size()) break;
      reader.take(line);
      line.clear();
      // A line cut at its greatest length keeps its end, which then ends an empty line.
      rest.remove_prefix(end == room ? end : end + 1);
    }
  }
  reader.take(line);
  return reader.result();
}
