// Dictionaries and the dictionary stack.
//
// A string key is stored as the name of the same text, since the document may go on writing into the string. Lookups
// of names along the stack are cached in the names; whatever could change their result drops the cache.
#pragma once

#include <string_view>

#include "interp/names.h"
#include "interp/stacks.h"

// systemdict, globaldict and userdict stay on the dictionary stack.
constexpr int kPermanentDictionaries = 3;

// A new dictionary in the current VM mode. The capacity is not negative.
PSObject psdcreat(int32_t capacity);

// Defines a key; without `define`, only a new one. It does not ask limitaccess.
int psdadd(PixIndex* dictionary, const PSObject& key, const PSObject& value, bool define = true);

// Defines a key on a document's behalf: `invalidaccess` when limitaccess forbids the value there.
int define_checked(PixIndex* dictionary, const PSObject& key, const PSObject& value);

// The value of a key in one dictionary, void placeholders included, or null. It stays valid until the next store.
const PSObject* psdsrch(const PixIndex* dictionary, const PSObject& key);

// The same for the name of a text.
const PSObject* ps_dictfind(const PixIndex* dictionary, std::string_view text);

// Reads a boolean entry; `typecheck` when it is something else. A key that is absent leaves the flag as it is.
int read_flag(const PixIndex* dictionary, std::string_view key, bool* flag);

// The value of a key along the dictionary stack, passing over void placeholders, or null.
const PSObject* search_dictionary_stack(const PSObject& key);
// The value that the last search found for a name, while that holds; null when the stack has to be searched again.
inline const PSObject* cached_lookup(const PSObject& name) {
  const NameRecord& cached = name_record(name);
  return cached.epoch == psc->lookup_epoch ? &cached.entry->value : nullptr;
}

inline const PSObject* psdssrch(const PSObject& key) {
  if (key.type == PSTYPE_NAME) {
    if (const PSObject* const value = cached_lookup(key)) [[likely]]
      return value;
  }
  return search_dictionary_stack(key);
}

// The same for the name of a text: 0 with the value, or 1.
VEK_EXPORT int ps_dictsfind(const char* text, PSObject* value);

// `def`: defines a key in the current dictionary.
inline int define_in_current(const PSObject& key, const PSObject& value) {
  PixIndex* const current = psc->dictstack.top().dictionary();
  if (key.type == PSTYPE_NAME && value.type < PSTYPE_VOID) {
    // The commonest store of all, a number into a variable that was used before, needs no search and no journal.
    const NameRecord& cached = name_record(key);
    if (cached.epoch == psc->lookup_epoch && cached.owner == current && cached.entry->value.stamp == psc->stamp) {
      cached.entry->value = {value.type, value.attributes, value.length, psc->stamp, value.value};
      return 0;
    }
  }
  return define_checked(current, key, value);
}

// Removes a key. Answers whether it was there.
bool psddel(PixIndex* dictionary, const PSObject& key);

// The entry at a position in key order, or null beyond the last.
inline const DictEntry* dictionary_entry(const PixIndex* dictionary, int position) {
  return static_cast<const DictEntry*>(pix_get(dictionary, position));
}

// Whether every entry of an index is sane, and of every dictionary on the stack.
bool ps_dictvalid(const PixIndex* index);
bool ps_dictsvalid();

inline PixIndex* system_dictionary() { return psc->dictstack.base[0].dictionary(); }

// Pushes a dictionary on the dictionary stack.
int psdpush(const PSObject& dictionary);

// Pops the top dictionary, permanent or not.
VEK_EXPORT int psdpop(PSObject* dictionary);

// Pops dictionaries until at most `count` are left.
void cut_dictionary_stack(int count);

// Drops the cached lookup of one key, and of all.
inline void forget_lookup(const PSObject& key) {
  if (key.type == PSTYPE_NAME) name_record(key).epoch = 0;
}
inline void forget_lookups() { ++psc->lookup_epoch; }
