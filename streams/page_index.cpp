#include "streams/page_index.h"

#include <algorithm>
#include <string>

#include "base/poll.h"
#include "runtime/text.h"

namespace {

// Only some kinds steer the index; the others just begin a section.
enum class DscKind {
  kBeginDocument,
  kEndDocument,
  kBeginResource,
  kEndResource,
  kEndSetup,
  kTrailer,
  kPage,
  kPageTrailer,
  kOther,
};

constexpr struct {
  std::string_view text;
  DscKind kind;
} kKeywords[] = {
    {"%%BeginDocument", DscKind::kBeginDocument},
    {"%%EndDocument", DscKind::kEndDocument},
    {"%%BeginData", DscKind::kOther},
    {"%%EndData", DscKind::kOther},
    {"%%BeginBinary", DscKind::kOther},
    {"%%EndBinary", DscKind::kOther},
    {"%%BeginResource", DscKind::kBeginResource},
    {"%%EndResource", DscKind::kEndResource},
    {"%%BeginSetup", DscKind::kOther},
    {"%%EndSetup", DscKind::kEndSetup},
    {"%%EndProlog", DscKind::kOther},
    {"%%Trailer", DscKind::kTrailer},
    {"%%Page:", DscKind::kPage},
    {"%%PageTrailer", DscKind::kPageTrailer},
    {"%%BoundingBox:", DscKind::kOther},
};

constexpr size_t kLongestLine = 255;

// A recorded comment line. Its section reaches to the next entry.
struct DscEntry {
  int64_t offset;
  DscKind kind;
  bool in_resource = false;
};

// The entries from `first` up to, not including, `end`.
struct EntryRange {
  size_t first;
  size_t end;
};

}  // namespace

struct PsPag {
  std::vector<DscEntry> entries;
  int64_t length = 0;
  std::vector<EntryRange> pages;
  int cached_page = 0;
  std::vector<ByteRange> sections;  // of the cached page
};

namespace {

// The destructor of an index.
void PSPAG_Delete(ObjHeader* object) { OBJ_Destroy<PsPag>(object); }

// Consumes all before the next '%' that begins a line, taking the present position not to begin one.
bool find_percent_line(FFs& stream) {
  char previous = 0;
  for (std::string_view text; !(text = as_text(stream.window())).empty(); stream.consume(text.size())) {
    for (size_t at = text.find('%'); at != text.npos; at = text.find('%', at + 1)) {
      const char before = at > 0 ? text[at - 1] : previous;
      if (!is_line_end(before) && before != '\f') continue;
      stream.consume(at);
      return true;
    }
    previous = text.back();
  }
  return false;
}

// Finds the next comment line, stores its start and answers its offset; -1 at the end.
int64_t PSPAG_NextDSC(FFs& stream, std::string& line) {
  while (find_percent_line(stream)) {
    const int64_t offset = stream.ffsTell();
    stream.consume(1);
    if (stream.ffsPeek() != '%') continue;
    line.assign(1, '%');
    for (int byte; (byte = stream.ffsPeek()) != FFS_EOF && !is_line_end(byte); stream.consume(1)) {
      if (line.size() < kLongestLine) line += static_cast<char>(byte);
    }
    return offset;
  }
  return -1;
}

// Records the comment lines, behind one entry for the start of the file.
bool PSPAG_Scan(PsPag& index, FFs& stream) {
  if (!stream.ffsSeek(0, FFS_SEEK_SET)) return false;
  index.entries.push_back({0, DscKind::kOther});
  std::string line;
  for (int64_t offset; (offset = PSPAG_NextDSC(stream, line)) >= 0;) {
    const auto* keyword =
        std::ranges::find_if(kKeywords, [&](const auto& known) { return line.starts_with(known.text); });
    if (keyword != std::end(kKeywords)) index.entries.push_back({offset, keyword->kind});
  }
  index.length = stream.ffsTell();
  return true;
}

// Calls `visit` for each entry from an outermost `open` up to its `close`. Answers whether all were closed.
template <class Visit>
bool for_each_enclosed(PsPag& index, DscKind open, DscKind close, Visit visit) {
  size_t depth = 0;
  for (DscEntry& entry : index.entries) {
    if (entry.kind == open) ++depth;
    if (entry.kind == close && depth > 0) --depth;
    if (depth > 0) visit(entry);
  }
  return depth == 0;
}

// Keeps the comments of embedded documents from steering the index.
bool PSPAG_MaskDocs(PsPag& index) {
  return for_each_enclosed(index, DscKind::kBeginDocument, DscKind::kEndDocument,
                           [](DscEntry& entry) { entry.kind = DscKind::kOther; });
}

// Marks the sections that belong to resources, which every page may need.
bool PSPAG_FindResources(PsPag& index) {
  return for_each_enclosed(index, DscKind::kBeginResource, DscKind::kEndResource,
                           [](DscEntry& entry) { entry.in_resource = true; });
}

// The first entry of one of these kinds from `start` on, else the number of entries.
size_t find_entry(const PsPag& index, size_t start, std::initializer_list<DscKind> kinds) {
  while (start < index.entries.size() && std::ranges::count(kinds, index.entries[start].kind) == 0) ++start;
  return start;
}

// A page reaches to the next "%%Page:" line or the document's trailer, so that its own trailer goes with no other page.
// Where there are more page trailers than such lines, the surplus pages lie between the trailers.
bool PSPAG_FindPages(PsPag& index) {
  const size_t none = index.entries.size();
  const auto count_of = [&](DscKind kind) -> size_t {
    return std::ranges::count(index.entries, kind, &DscEntry::kind);
  };
  const size_t headed_pages = count_of(DscKind::kPage);
  const size_t page_count = std::max(headed_pages, count_of(DscKind::kPageTrailer));
  size_t first = find_entry(index, 0, {headed_pages > 0 ? DscKind::kPage : DscKind::kEndSetup});
  while (index.pages.size() < page_count && first != none) {
    size_t end = find_entry(index, first + 1, {DscKind::kPage, DscKind::kPageTrailer, DscKind::kTrailer});
    const bool last = end == none || index.entries[end].kind == DscKind::kTrailer;
    if (last && index.entries[first].kind == DscKind::kPageTrailer) break;
    const size_t number = index.pages.size() + 1;
    if (!last && number < headed_pages) end = find_entry(index, end, {DscKind::kPage});
    if (number == headed_pages && number == page_count) end = find_entry(index, end, {DscKind::kTrailer});
    index.pages.push_back({first, end});
    first = last ? none : end;
  }
  return index.pages.size() == page_count;
}

void append_sections(PsPag& index, EntryRange range, bool of_resources) {
  for (size_t i = range.first; i < range.end; ++i) {
    const DscEntry& entry = index.entries[i];
    const int64_t end = i + 1 < index.entries.size() ? index.entries[i + 1].offset : index.length;
    if (entry.in_resource == of_resources) index.sections.push_back({entry.offset, end - entry.offset});
  }
}

// Makes `sections` those of a page.
void PSPAG_BuildSections(PsPag& index, int page) {
  if (page == index.cached_page) return;
  poll_bytes(index.entries.size());
  index.cached_page = 0;
  index.sections.clear();
  if (page < 1 || page > PSPAG_GetNPages(index)) return;
  append_sections(index, {0, index.entries.size()}, true);
  append_sections(index, {0, index.pages.front().first}, false);
  append_sections(index, index.pages[page - 1], false);
  append_sections(index, {index.pages.back().end, index.entries.size()}, false);
  index.cached_page = page;
}

}  // namespace

Ref<PsPag> PSPAG_New(FFs& stream) {
  if (!stream.ffsIsReadable() || !stream.ffsIsSeekable()) return nullptr;
  Ref<PsPag> index = OBJ_New<PsPag>(PSPAG_Delete);
  const bool usable =
      PSPAG_Scan(*index, stream) && PSPAG_MaskDocs(*index) && PSPAG_FindResources(*index) && PSPAG_FindPages(*index);
  return usable && index->pages.size() > 1 ? index : nullptr;
}

int PSPAG_GetNPages(const PsPag& index) { return static_cast<int>(index.pages.size()); }

int PSPAG_GetNSections(PsPag& index, int page) {
  PSPAG_BuildSections(index, page);
  return static_cast<int>(index.sections.size());
}

std::vector<ByteRange> PSPAG_GetSections(PsPag& index, int page) {
  PSPAG_BuildSections(index, page);
  return index.sections;
}
