/*
 * Turns source lines of the form number|text| into a string table resource, and such a resource
 * back into a linked list that can be printed or written out as source. Compiling collects entries
 * that are allocated one by one, then encodes them into one block. Loading decodes the stored
 * block and lays all entries out in a single new one, so the two kinds of list must be freed in
 * different ways.
 */
#include "runtime/string_table.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "runtime/descriptor.h"
#include "runtime/guard.h"
#include "runtime/memory.h"
#include "runtime/numeric.h"
#include "runtime/text.h"

namespace {

// A stored entry opens with its size and its id, four bytes each with the high byte first; encode
// and decode leave the other four alone.
constexpr size_t kStoredHeader = 12;
constexpr int kSourceLineSize = 255;

struct FreeTable {
  void operator()(UloStringEntry* first) const { uloFreeStringTable(first); }
};
using LoadedTable = std::unique_ptr<UloStringEntry, FreeTable>;

// Owns a list whose entries were allocated one by one.
struct FreeList {
  void operator()(UloStringEntry* entry) const {
    while (entry) std::free(std::exchange(entry, entry->next));
  }
};

struct NumberedText {
  uint32_t id;
  std::string_view text;

  // With its terminator, "hello" needs 12 + 5 + 1 = 18 bytes and takes 20.
  size_t stored_size() const { return round_up(kStoredHeader + text.size() + 1, 4); }
  size_t memory_size() const { return round_up(sizeof(UloStringEntry) + text.size() + 1, alignof(UloStringEntry)); }

  // Builds the entry in zero-filled memory.
  UloStringEntry* place(void* memory) const {
    // The entry notes its size in the file, not in memory, because encode adds up and writes these
    // sizes.
    const auto entry = new (memory) UloStringEntry{static_cast<int32_t>(stored_size()), id, nullptr};
    // The copy adds no terminator; that is one of the zeros already in the memory.
    text.copy(reinterpret_cast<char*>(entry + 1), text.size());
    return entry;
  }
};

// A number as C writes it: signed, with "0x" before hexadecimal digits and "0" before octal ones.
uint32_t parse_id(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
  const bool negative = take_sign(text);
  // The sign has to be gone before the prefix can be seen. "0x1F" gives 31, "017" gives 15, and
  // "-1" wraps to 0xffffffff.
  const int base = equal_ignoring_case(text.substr(0, 2), "0x") ? 16 : text.starts_with('0') ? 8 : 10;
  if (base == 16) text.remove_prefix(2);
  const uint32_t id = leading_number(text, base);
  return negative ? 0 - id : id;
}

std::optional<NumberedText> parse_line(std::string_view line) {
  const size_t bar = line.find('|');
  if (bar == line.npos) return std::nullopt;
  std::string_view text = line.substr(bar + 1);
  // "5|Open|" yields 5 and "Open". The closing bar may be missing, but a line without a first bar
  // or without text yields nothing.
  text = text.substr(0, text.find_first_of("|\r\n"));
  return text.empty() ? std::nullopt : std::optional(NumberedText{parse_id(line.substr(0, bar)), text});
}

// The texts of a stored table; none when it is damaged.
std::vector<NumberedText> decode(std::span<const uint8_t> rest) {
  std::vector<NumberedText> texts;
  while (rest.size() > kStoredHeader) {
    // A negative size marks the last entry. In 64 bits even the lowest 32-bit value has an
    // absolute value.
    const int64_t signed_size = static_cast<int32_t>(load_unsigned(rest.data(), 4, ByteOrder::kHighFirst));
    const auto size = static_cast<size_t>(std::abs(signed_size));
    if (size <= kStoredHeader || size > rest.size()) break;
    const auto text = reinterpret_cast<const char*>(rest.data() + kStoredHeader);
    // The search for the terminator stops at the entry's end, so a text that lacks one does not
    // run into the next entry.
    texts.push_back({load_unsigned(&rest[4], 4, ByteOrder::kHighFirst), {text, strnlen(text, size - kStoredHeader)}});
    if (signed_size < 0) return texts;
    rest = rest.subspan(size);
  }
  // No last entry was reached, so even the texts already found are dropped.
  return {};
}

// Links are wider in memory than in the file, so the entries are laid out anew, behind a resource header.
UloStringEntry* link_entries(uint32_t id, const std::vector<NumberedText>& texts) {
  size_t size = 0;
  for (const NumberedText& text : texts) size += text.memory_size();
  if (size == 0 || size > UINT32_MAX) return nullptr;
  OwnedResource block = make_resource(RES_STRINGTABLE, id, static_cast<uint32_t>(size));
  if (!block) return nullptr;
  UloStringEntry* first = nullptr;
  UloStringEntry** link = &first;
  // From here on the first entry stands for the whole block: uloFreeStringTable steps back from it
  // by one UloResource to find the header.
  uint8_t* memory = block.release()->data;
  for (const NumberedText& text : texts) {
    *link = text.place(memory);
    link = &(*link)->next;
    memory += text.memory_size();
  }
  return first;
}

OwnedResource encode(uint32_t id, const UloStringEntry* first) {
  uint32_t length = 0;
  for (auto entry = first; entry; entry = entry->next) {
    if (__builtin_add_overflow(length, entry->size, &length)) return nullptr;
  }
  OwnedResource table = make_resource(RES_STRINGTABLE, id, length);
  if (!table) return nullptr;
  uint8_t* out = table->data;
  for (auto entry = first; entry; out += entry->size, entry = entry->next) {
    // Entries of 16 and 20 bytes are written with the sizes 16 and -20, which is how decode finds
    // the end.
    store_unsigned(out, 4, ByteOrder::kHighFirst, entry->next ? entry->size : -entry->size);
    store_unsigned(out + 4, 4, ByteOrder::kHighFirst, entry->id);
    std::strcpy(reinterpret_cast<char*>(out + kStoredHeader), entry->text());
  }
  return table;
}

void print_entries(FILE* out, const char* format, const UloStringEntry* first) {
  for (auto entry = first; entry; entry = entry->next) std::fprintf(out, format, entry->id, entry->text());
}

}  // namespace

UloStringEntry* ParseString(const char* line) {
  const auto text = parse_line(line);
  void* memory = text ? memalloc(text->memory_size()) : nullptr;
  return memory ? text->place(memory) : nullptr;
}

UloStringEntry* STAddNode(UloStringEntry* list, UloStringEntry* entry) {
  UloStringEntry** link = &list;
  while (*link) link = &(*link)->next;
  *link = entry;
  // The head changes when the list was empty, so callers must go on with this answer.
  return list;
}

UloResource* uloCompileStringTable(const char* source, uint32_t id) {
  const OwnedStream stream(std::fopen(source, "re"));
  std::unique_ptr<UloStringEntry, FreeList> list;
  char line[kSourceLineSize];
  while (stream && std::fgets(line, sizeof line, stream.get())) {
    // Lines without a string are skipped first, so that a null from ParseString can only mean a
    // lack of memory.
    if (!parse_line(line)) continue;
    UloStringEntry* entry = ParseString(line);
    if (!entry) return nullptr;
    // The list must let go of its head before reset, which would otherwise free the entries it is
    // about to take back.
    list.reset(STAddNode(list.release(), entry));
  }
  return encode(id, list.get()).release();
}

UloStringEntry* uloLoadStringTable(const char* file, uint32_t id, uint32_t* length) {
  const OwnedResource stored(uloLoadResource(file, RES_STRINGTABLE, id));
  if (!stored) return nullptr;
  if (length) *length = stored->length;
  // The decoded texts are views into the stored resource, so they are copied into the new block
  // before it goes.
  return memory_guard<UloStringEntry*>(nullptr, [&] { return link_entries(id, decode(stored->bytes())); });
}

int uloFreeStringTable(UloStringEntry* first) {
  if (!first) return 0;
  // Holds only for the first entry of a loaded table. An entry from ParseString has no resource
  // header before it.
  UloResource* block = reinterpret_cast<UloResource*>(first) - 1;
  if (block->type != RES_STRINGTABLE) return 0;
  uloFreeResource(block);
  return 1;
}

void uloListStringTable(const char* file, uint32_t id, int hex) {
  uint32_t length = 0;
  const LoadedTable table(uloLoadStringTable(file, id, &length));
  std::fprintf(stderr, "Resource Type[%1d]: %s\nResource ID:      %-ld\nData Length:      %-ld\n", RES_STRINGTABLE,
               ResType2String(RES_STRINGTABLE), static_cast<long>(id), static_cast<long>(length));
  print_entries(stdout, hex ? "0x%04x: %s\n" : "%5d: %s\n", table.get());
}

void uloStripStringTable(const char* file, const char* base, uint32_t id, int hex) {
  const char* type = ResType2String(RES_STRINGTABLE);
  char name[PATH_MAX];
  if (std::snprintf(name, sizeof name, "%s.%1.1s_%d", base, type, id) >= PATH_MAX) return;
  const LoadedTable table(uloLoadStringTable(file, id, nullptr));
  const OwnedStream source(table ? std::fopen(name, "we") : nullptr);
  // Both formats are ones that parse_line reads back; the blanks that pad a short decimal number
  // are skipped by parse_id.
  if (source) print_entries(source.get(), hex ? "0x%04x|%s|\n" : "%5d|%s|\n", table.get());
  std::printf("unxrc /e $e /r %s /i %d /t %s\n", name, id, type);
}
