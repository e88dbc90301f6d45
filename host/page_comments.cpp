#include "host/page_comments.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/cancellation.h"
#include "host/failure.h"
#include "runtime/document_comments.h"
#include "runtime/text.h"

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

// Cuts the bytes into lines and hands on those that are comments. A line longer than a comment line is cut into pieces
// of that length, each read as a line of its own, as the filter reads them. Most of a document is not comments, so the
// pieces between are passed over by looking only for the '%' that could begin one, at the speed of memchr.
class LineCutter {
 public:
  explicit LineCutter(CommentReader& reader) : reader_(reader) {}

  void add(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
      at = length_ == 0 && bytes[at] != '%' ? pass_over(bytes, at) : take_piece(bytes, at);
    }
  }

  void finish() { end_line(); }

 private:
  // Takes the piece that goes on at `start`, up to its line end or its longest length, and answers where the next
  // begins. The search is bounded by the piece, so many short pieces cost no more than one long one.
  size_t take_piece(std::string_view bytes, size_t start) {
    const size_t room = std::min(kLongestCommentLine - length_, bytes.size() - start);
    const size_t stop =
        start + std::min(position_of('\n', bytes.substr(start, room)), position_of('\r', bytes.substr(start, room)));
    take_part(bytes.substr(start, stop - start));
    if (length_ == kLongestCommentLine) {
      end_line();  // the line end, if one follows, then ends an empty line
      return stop;
    }
    if (stop == bytes.size()) return stop;  // the piece goes on in the next bytes
    end_line();
    return stop + 1;
  }

  // Passes over the bytes from `start`, where a piece that is not a comment begins, up to the next piece that begins
  // with '%', and answers where that is. Pieces begin at each line's start and every longest length after it. Only a
  // '%' is looked for, at the speed of memchr; the line of each one found is found by looking back from it, never past
  // what is known, and the rest of its piece is passed over, so that however many '%' a line holds, each byte is looked
  // at no more than twice.
  size_t pass_over(std::string_view bytes, size_t start) {
    const auto* const data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t line_start = start;  // or a piece start of the line, which is as good for counting pieces
    size_t known = start;       // where line_start was last brought up to
    const auto line_of = [&](size_t at) {
      // Most lines are short, so their start is looked for within a piece's length first.
      const size_t near = at - known > kLongestCommentLine ? at - kLongestCommentLine : known;
      size_t found = after_last_line_end(data, near, at);
      if (found == bytes.npos && near > known) found = after_last_line_end(data, known, near);
      return found == bytes.npos ? line_start : found;
    };
    for (size_t searched = start;;) {
      const size_t mark = position_of('%', bytes.substr(searched)) + searched;
      if (mark == bytes.size()) break;
      line_start = line_of(mark);
      known = mark;
      if (begins_piece(mark, line_start)) return mark;
      // No piece begins before this one's line ends or its length is reached, whatever lies between.
      const size_t piece_end = mark - (mark - line_start) % kLongestCommentLine + kLongestCommentLine;
      const size_t stop = std::min(piece_end, bytes.size());
      const size_t end = first_line_end(data, bytes.size(), mark + 1, stop);
      if (end < stop) {
        searched = line_start = known = end + 1;
      } else if (stop == piece_end) {
        searched = line_start = known = piece_end;
      } else {
        break;
      }
    }
    // The bytes end within a piece, or at its start: keep what take_piece() would have kept of it.
    line_start = line_of(bytes.size());
    length_ = (bytes.size() - line_start) % kLongestCommentLine;
    line_.assign(bytes.substr(bytes.size() - length_, std::min<size_t>(length_, 2)));
    return bytes.size();
  }

#if defined(__SSE2__)
  static constexpr size_t kGroup = sizeof(__m128i);

  // A bit for each of the sixteen bytes from `bytes` that ends a line, the first byte's lowest.
  static uint32_t line_ends_in_group(const uint8_t* bytes) {
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(group, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(group, _mm_set1_epi8('\r')));
    return static_cast<uint32_t>(_mm_movemask_epi8(ends));
  }
#endif

  // Where the first line end between `from` and `stop` lies, or `stop`; the bytes end at `size`. Looks sixteen bytes
  // at a time where they lie within them.
  static size_t first_line_end(const uint8_t* data, size_t size, size_t from, size_t stop) {
#if defined(__SSE2__)
    for (; from < stop && from + kGroup <= size; from += kGroup) {
      if (const uint32_t ends = line_ends_in_group(data + from)) return std::min(from + std::countr_zero(ends), stop);
    }
#endif
    for (; from < stop; ++from) {
      if (is_line_end(data[from])) return from;
    }
    return stop;
  }

  // Where the line that follows the last line end between `floor` and `at` begins, or npos if there is none. Looks
  // back sixteen bytes at a time, leaving out of the last group what lies before `floor`.
  static size_t after_last_line_end(const uint8_t* data, size_t floor, size_t at) {
#if defined(__SSE2__)
    for (; at > floor && at >= kGroup; at -= kGroup) {
      uint32_t ends = line_ends_in_group(data + at - kGroup);
      const size_t left = at - floor;
      if (left < kGroup) ends &= ~0u << (kGroup - left);
      if (ends != 0) return at - kGroup + std::bit_width(ends);
      if (left <= kGroup) return std::string_view::npos;
    }
#endif
    for (; at > floor; --at) {
      if (is_line_end(data[at - 1])) return at;
    }
    return std::string_view::npos;
  }

  // Whether a piece begins at `at`, in a line that begins at `line_start` or has a piece begin there.
  static bool begins_piece(size_t at, size_t line_start) { return (at - line_start) % kLongestCommentLine == 0; }

  // Where the character first lies in the bytes, or their size.
  static size_t position_of(char character, std::string_view bytes) {
    const void* found = std::memchr(bytes.data(), character, bytes.size());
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
  size_t length_ = 0;  // of the piece that goes on
};

}  // namespace

PageComments read_page_comments(int descriptor, const std::string& title) {
  CommentReader reader;
  LineCutter cutter(reader);
  // Not cleared first, so that a small document touches only the pages that it fills.
  const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlockBytes);
  for (off_t offset = 0;;) {
    const ssize_t count = pread(descriptor, block.get(), kBlockBytes, offset);
    if (is_cancelled()) throw cancellation_of(title);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // the import reports a file that cannot be read
    offset += count;
    cutter.add(std::string_view(block.get(), static_cast<size_t>(count)));
  }
  cutter.finish();
  return reader.result();
}
