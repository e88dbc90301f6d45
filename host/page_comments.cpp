#include "host/page_comments.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/cancellation.h"
#include "host/failure.h"
#include "runtime/document_comments.h"

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr std::string_view kPagesKeyword = "%%Pages:";

class CommentReader {
 public:
  void take(std::string_view line) {
    if (!line.starts_with("%%")) return;
    if (line.starts_with("%%BeginDocument")) ++inclusion_depth_;
    if (line.starts_with("%%EndDocument") && inclusion_depth_ > 0) --inclusion_depth_;
    take_pages(line);
    if (inclusion_depth_ > 0) return;
    if (line.starts_with("%%Page:")) {
      comments_.ends_open = true;
    } else if (line.starts_with("%%PageTrailer") || line.starts_with("%%Trailer") || line.starts_with("%%EOF")) {
      comments_.ends_open = false;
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
    // The filter takes a comment's values as text, which a NUL ends.
    std::string_view values = line.substr(kPagesKeyword.size());
    values = values.substr(0, values.find('\0'));
    if (defers_to_end(values)) {
      deferred_ = true;
    } else if (const auto count = parse_count(values)) {
      pages_ = count;
    }
  }

  PageComments comments_;
  std::optional<int32_t> pages_;
  bool deferred_ = false;
  int64_t inclusion_depth_ = 0;
};

// Cuts the bytes into lines and hands on those that are comments. Most of a document is not, and is only counted, so
// that a long one goes by at the speed of memchr.
class LineCutter {
 public:
  explicit LineCutter(CommentReader& reader) : reader_(reader) {}

  void add(std::string_view bytes) {
    // Each is found again only once it has been passed.
    size_t next_line_feed = position_of('\n', bytes, 0), next_return = position_of('\r', bytes, 0);
    for (size_t start = 0; start < bytes.size();) {
      if (next_line_feed < start) next_line_feed = position_of('\n', bytes, start);
      if (next_return < start) next_return = position_of('\r', bytes, start);
      const size_t line_end = std::min(next_line_feed, next_return);
      // A whole line that is not a comment, and not so long that its rest would be read as another line, is passed
      // over. Most lines are such, and cutting each would cost more than finding its end.
      if (length_ == 0 && bytes[start] != '%' && line_end < bytes.size() && line_end - start <= kLongestCommentLine) {
        start = line_end + 1;
        continue;
      }
      const size_t stop = std::min(line_end, start + (kLongestCommentLine - length_));
      take_part(bytes.substr(start, stop - start));
      if (length_ == kLongestCommentLine) {
        end_line();  // the line end, if one follows, then ends an empty line
        start = stop;
      } else if (stop < bytes.size()) {
        end_line();
        start = stop + 1;
      } else {
        start = stop;
      }
    }
  }

  void finish() { end_line(); }

 private:
  static size_t position_of(char character, std::string_view bytes, size_t start) {
    const void* found = std::memchr(bytes.data() + start, character, bytes.size() - start);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
  }

  // Keeps the first two characters, and the rest only of a comment.
  void take_part(std::string_view part) {
    length_ += part.size();
    if (line_.size() < 2) {
      const size_t head = std::min(part.size(), 2 - line_.size());
      line_.append(part.substr(0, head));
      part.remove_prefix(head);
    }
    if (line_.starts_with("%%")) line_.append(part);
  }

  void end_line() {
    reader_.take(line_);
    line_.clear();
    length_ = 0;
  }

  CommentReader& reader_;
  std::string line_;
  size_t length_ = 0;
};

}  // namespace

PageComments read_page_comments(int descriptor, const std::string& title) {
  CommentReader reader;
  LineCutter cutter(reader);
  std::vector<char> block(kBlockBytes);
  for (off_t offset = 0;;) {
    const ssize_t count = pread(descriptor, block.data(), block.size(), offset);
    if (is_cancelled()) throw cancellation_of(title);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // the import reports a file that cannot be read
    offset += count;
    cutter.add(std::string_view(block.data(), static_cast<size_t>(count)));
  }
  cutter.finish();
  return reader.result();
}
