// The sorted index behind every dictionary and the name table.
//
// It keeps pointers to its entries, in key order, in a chain of blocks that is entered through sixteen skip pointers.
// An entry never moves, so the journal and the lookup cache may point at it. Blocks and entries live in virtual memory
// of the index's own mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/object.h"

enum PixKeyKind : uint8_t {
  PIXKEY_OBJECT,  // entries are DictEntry records, ordered by pixcmp
  PIXKEY_STRING,  // entries are the NUL-terminated texts of names, ordered by strcmp
};

// APPEND puts a key that the index does not hold at its end, out of order if need be: an index of texts that took keys
// so is put in order by pix_sort_texts before any other use.
enum PixAddMode { PIXADD_LOOKUP, PIXADD_INTERN, PIXADD_NEW, PIXADD_DEFINE, PIXADD_APPEND };

enum VMMode : uint8_t { VMMODE_LOCAL, VMMODE_GLOBAL };

constexpr int kPixBlockSize = 64;
// Procedures make dictionaries for a few local variables by the thousand. The first block of one is cut to this many
// slots, and gives way to a whole block if they run out.
constexpr int kPixShortBlockSize = 8;
constexpr int kPixSkipCount = 16;
constexpr int kMaxDictionarySize = 32767;

struct PixBlock {
  PixBlock* next;
  void* entries[kPixBlockSize];
};

struct PixIndex {
  PixKeyKind key_kind;
  VMMode vm_kind;
  bool has_short_block;
  int32_t capacity;  // a dictionary's maxlength; it grows on demand
  int32_t count;
  int32_t blocks;
  int32_t stride;  // blocks between two skip pointers
  uint32_t stamp;  // the save under which it was made
  PixBlock* skip[kPixSkipCount];
};

struct DictEntry {
  PSObject key;
  PSObject value;
};

// Sets up an empty index of the current VM mode.
void pixcreat(PixIndex* index, int32_t capacity, PixKeyKind kind);

// The entry of a key (a PSObject or a text, by the index's kind), or null. `position` receives where it is or would be.
void* pixfind(const PixIndex* index, const void* key, int* position);

// Finds or inserts; the key of an object index is a whole DictEntry. Answers the entry, or null when LOOKUP misses,
// when NEW finds the key, or with `limitcheck` when a dictionary is full.
void* pixadd(PixIndex* index, const void* key, PixAddMode mode);

// Puts the entries of an index of texts in order.
void pix_sort_texts(PixIndex* index);

// Removes the entry of a key. Answers whether there was one.
bool pixdel(PixIndex* index, const PSObject& key);

// How many entries have left an index, in any context, so far. While it stays, every entry is still in its index.
uint64_t pix_removals();

// The order of dictionary keys: negative, zero or positive.
int pixcmp(const PSObject& a, const PSObject& b);

// Allocates in the index's own VM mode.
void* pix_alloc(const PixIndex* index, size_t size);

// Makes room for more entries with a new block.
void pix_ab(PixIndex* index);

// Takes that back, once the entries are gone again; `replaced` is the short block that gave way, if one did.
void pix_rb(PixIndex* index, PixBlock* replaced);

// Inserts an entry at a position, for which there is room, and removes the one at a position. Neither journals.
void pix_put(PixIndex* index, int position, void* entry);
void pix_rem(PixIndex* index, int position);

// The entry at a position, or null beyond the last.
void* pix_get(const PixIndex* index, int position);

// The block that holds a position.
PixBlock* pix_gtblk(const PixIndex* index, int position);

// Counts the chain and spreads the skip pointers over it.
void pixreblk(PixIndex* index);
