#include "interp/dictionary.h"

#include <algorithm>
#include <cstring>

#include "interp/vm.h"

namespace {

// A dictionary that enters or leaves the stack can only change the lookups of its own keys. Up to this many are dropped
// one by one, which keeps the cache of all other names through the `begin` and `end` of a procedure's local variables.
constexpr int kFewKeys = 48;

constexpr size_t kLongestValidName = 128;

DictEntry* find_entry(const PixIndex* dictionary, const PSObject& key) {
  int position;
  return static_cast<DictEntry*>(pixfind(dictionary, &key, &position));
}

// A string that no name can stand for is copied instead.
PSObject stable_key(const PixIndex* dictionary, const PSObject& key) {
  if (key.type != PSTYPE_STRING) return key;
  if (key.length <= kMaxNameLength && key.text().find('\0') == std::string_view::npos) return ps_name(key.text());
  if (const DictEntry* entry = find_entry(dictionary, key)) return entry->key;
  void* const copy = std::memcpy(pix_alloc(dictionary, key.length), key.storage(), key.length);
  return ps_string(copy, key.length).with_attributes(PSACCESS_READONLY);
}

void forget_lookups_of(const PixIndex* dictionary) {
  if (dictionary->count > kFewKeys) return forget_lookups();
  static_assert(kFewKeys <= kPixBlockSize);
  for (int i = 0; i < dictionary->count; ++i)
    forget_lookup(static_cast<DictEntry*>(dictionary->skip[0]->entries[i])->key);
}

void remember_lookup(const PSObject& name, PixIndex* dictionary, DictEntry* entry) {
  name_record(name) = {psc->lookup_epoch, dictionary, entry};
}

bool is_sane(const PixIndex* index, const void* entry) {
  if (index->key_kind == PIXKEY_STRING) {
    const size_t length = std::strlen(static_cast<const char*>(entry));
    return length > 0 && length <= kLongestValidName;
  }
  const PSType type = static_cast<const DictEntry*>(entry)->key.type;
  return type <= PSTYPE_VOID || (type >= PSTYPE_ARRAY && type <= PSTYPE_BOSARRAY);
}

DictEntry* add_entry(PixIndex* dictionary, const PSObject& key, const PSObject& value, bool define) {
  const DictEntry pair{stable_key(dictionary, key), value};
  return static_cast<DictEntry*>(pixadd(dictionary, &pair, define ? PIXADD_DEFINE : PIXADD_NEW));
}

}  // namespace

PSObject psdcreat(int32_t capacity) {
  auto* const index = static_cast<PixIndex*>(psalloc(sizeof(PixIndex)));
  pixcreat(index, capacity, PIXKEY_OBJECT);
  return composite_object(PSTYPE_DICT, index);
}

int psdadd(PixIndex* dictionary, const PSObject& key, const PSObject& value, bool define) {
  return add_entry(dictionary, key, value, define) ? 0 : 1;
}

int define_checked(PixIndex* dictionary, const PSObject& key, const PSObject& value) {
  if (psc->limit_access && dictionary->vm_kind == VMMODE_GLOBAL && is_local(value)) return fail(PSERR_INVALIDACCESS);
  DictEntry* const entry = add_entry(dictionary, key, value, true);
  if (!entry) return 1;
  // A search for a name defined on top of the stack would end at this entry, so the lookup is cached at once; this is
  // what lets the variables of a procedure's new dictionary go the quick way of `def` from their first store on.
  const bool on_top = psc->dictstack.count > 0 && psc->dictstack.top().dictionary() == dictionary;
  if (on_top && entry->key.type == PSTYPE_NAME && value.type != PSTYPE_VOID)
    remember_lookup(entry->key, dictionary, entry);
  return 0;
}

const PSObject* psdsrch(const PixIndex* dictionary, const PSObject& key) {
  const DictEntry* const entry = find_entry(dictionary, key);
  return entry ? &entry->value : nullptr;
}

const PSObject* ps_dictfind(const PixIndex* dictionary, std::string_view text) {
  return psdsrch(dictionary, ps_string(text.data(), text.size()));
}

int read_flag(const PixIndex* dictionary, std::string_view key, bool* flag) {
  const PSObject* const entry = ps_dictfind(dictionary, key);
  if (!entry) return 0;
  *flag = entry->boolean();
  return psverify(kBoolean, *entry);
}

const PSObject* search_dictionary_stack(const PSObject& key) {
  for (int depth = 0; depth < psc->dictstack.count; ++depth) {
    PixIndex* const dictionary = psc->dictstack.top(depth).dictionary();
    DictEntry* const entry = find_entry(dictionary, key);
    if (!entry || entry->value.type == PSTYPE_VOID) continue;
    if (key.type == PSTYPE_NAME) remember_lookup(key, dictionary, entry);
    return &entry->value;
  }
  return nullptr;
}

int ps_dictsfind(const char* text, PSObject* value) {
  const size_t length = std::strlen(text);
  const PSObject* const found = length <= kMaxLength ? psdssrch(ps_string(text, length)) : nullptr;
  if (found) *value = *found;
  return found ? 0 : 1;
}

bool psddel(PixIndex* dictionary, const PSObject& key) { return pixdel(dictionary, key); }

bool ps_dictvalid(const PixIndex* index) {
  poll_work(index->count);
  for (int position = 0; position < index->count; ++position) {
    if (!is_sane(index, pix_get(index, position))) return false;
  }
  return true;
}

bool ps_dictsvalid() {
  return std::ranges::all_of(psc->dictstack.entries(),
                             [](const PSObject& entry) { return ps_dictvalid(entry.dictionary()); });
}

int psdpush(const PSObject& dictionary) {
  PsStack& stack = psc->dictstack;
  if (!stack.has_room(1)) return fail(PSERR_DICTSTACKOVERFLOW);
  stack.base[stack.count++] = dictionary;
  forget_lookups_of(dictionary.dictionary());
  return 0;
}

int psdpop(PSObject* dictionary) {
  if (psc->dictstack.count == 0) return fail(PSERR_DICTSTACKUNDERFLOW);
  *dictionary = psc->dictstack.top();
  cut_dictionary_stack(psc->dictstack.count - 1);
  return 0;
}

void cut_dictionary_stack(int count) {
  for (PsStack& stack = psc->dictstack; stack.count > count; --stack.count) forget_lookups_of(stack.top().dictionary());
}
