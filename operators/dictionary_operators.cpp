// Operators on dictionaries and the dictionary stack.

#include <algorithm>

#include "interp/dictionary.h"
#include "interp/execute.h"
#include "interp/vm.h"
#include "operators/operator_table.h"
#include "operators/results.h"

namespace {

bool is_defined(const PSObject* value) { return value && value->type != PSTYPE_VOID; }

// The topmost dictionary of the stack whose value for the key passes a test, or null.
const PSObject* find_owner(const PSObject& key, bool (*test)(const PSObject* value)) {
  for (int depth = 0; depth < psc->dictstack.count; ++depth) {
    const PSObject& dictionary = psc->dictstack.top(depth);
    if (test(psdsrch(dictionary.dictionary(), key))) return &dictionary;
  }
  return nullptr;
}

// capacity -> dict
int op_dict() {
  PSObject* capacity;
  if (psopget1(kInteger, &capacity, 0)) return 1;
  if (capacity->integer() < 0) return fail(PSERR_LIMITCHECK);
  return replace_operands(1, psdcreat(capacity->integer()));
}

// dict -> capacity
int op_maxlength() {
  PSObject* dictionary;
  if (psopget1(kDictionary, &dictionary, 0)) return 1;
  return replace_operands(1, ps_int(std::min(dictionary->dictionary()->capacity, kMaxDictionarySize)));
}

// dict ->
int op_begin() {
  PSObject* dictionary;
  return psopget1(kDictionary, &dictionary, 0) || psdpush(*dictionary) || psopdec(1);
}

// ->
int op_end() {
  if (psc->dictstack.count <= kPermanentDictionaries) return fail(PSERR_DICTSTACKUNDERFLOW);
  cut_dictionary_stack(psc->dictstack.count - 1);
  return 0;
}

// key value ->
int op_def() {
  PSObject* key;
  if (psopget(&key, 1)) return 1;
  if (psdb_ndefs && key->type == PSTYPE_NAME) psdbbrk(*key, true);
  return define_in_current(key[0], key[1]) || psopdec(2);
}

// key -> value
int op_load() {
  PSObject* key;
  if (psopget(&key, 0)) return 1;
  const PSObject* const value = psdssrch(*key);
  return value ? replace_operands(1, *value) : fail(PSERR_UNDEFINED);
}

// key value ->
int op_store() {
  PSObject* key;
  if (psopget(&key, 1)) return 1;
  // The placeholders in systemdict, most of them single letters, are no definition of the document's: a value stored
  // there would land in global VM, which refuses a local one, so a name would take a number and then fail on an array.
  const PSObject* const owner = find_owner(*key, is_defined);
  return define_checked((owner ? *owner : psc->dictstack.top()).dictionary(), key[0], key[1]) || psopdec(2);
}

// dict key -> bool
int op_known() {
  PSObject* dictionary;
  if (psopget1(kDictionary, &dictionary, 1)) return 1;
  const PSObject& key = dictionary[1];
  return replace_operands(2, ps_bool(is_defined(psdsrch(dictionary->dictionary(), key))));
}

// key -> dict true, or false
int op_where() {
  PSObject* key;
  if (psopget(&key, 0)) return 1;
  const PSObject* const owner = find_owner(*key, is_defined);
  if (!owner) return replace_operands(1, ps_bool(false));
  // A document that finds an operator's dictionary writable puts its own procedure there, which systemdict refuses.
  const bool is_system = owner->dictionary() == system_dictionary();
  return replace_operands(1, {is_system ? owner->with_attributes(PSACCESS_READONLY) : *owner, ps_bool(true)});
}

// dict key ->
int op_undef() {
  PSObject* dictionary;
  if (psopget1(kDictionary, &dictionary, 1)) return 1;
  const PSObject& key = dictionary[1];
  psddel(dictionary->dictionary(), key);
  return psopdec(2);
}

// -> dict
int op_currentdict() { return pspush(psc->dictstack.top()); }
int op_systemdict() { return pspush(psc->dictstack.base[0]); }

// -> number of dictionaries
int op_countdictstack() { return pspush(ps_int(psc->dictstack.count)); }

// array -> subarray with the dictionary stack, bottom first
int op_dictstack() {
  PSObject* array;
  return psopget1(kArray, &array, 0) || store_prefix(array, psc->dictstack.entries());
}

// ->
int op_cleardictstack() {
  cut_dictionary_stack(kPermanentDictionaries);
  return 0;
}

// dict -> whether its entries are sane
int op_validatedict() {
  PSObject* dictionary;
  if (psopget1(kDictionary, &dictionary, 0)) return 1;
  return replace_operands(1, ps_bool(ps_dictvalid(dictionary->dictionary())));
}

// -> whether those of the whole stack are
int op_validatedictstack() { return pspush(ps_bool(ps_dictsvalid())); }

constexpr OperatorEntry kEntries[] = {
    {OP_DICT, op_dict},
    {OP_MAXLENGTH, op_maxlength},
    {OP_BEGIN, op_begin},
    {OP_END, op_end},
    {OP_DEF, op_def},
    {OP_LOAD, op_load},
    {OP_STORE, op_store},
    {OP_KNOWN, op_known},
    {OP_WHERE, op_where},
    {OP_UNDEF, op_undef},
    {OP_CURRENTDICT, op_currentdict},
    {OP_SYSTEMDICT, op_systemdict},
    {OP_COUNTDICTSTACK, op_countdictstack},
    {OP_DICTSTACK, op_dictstack},
    {OP_CLEARDICTSTACK, op_cleardictstack},
    {OP_VALIDATEDICT, op_validatedict},
    {OP_VALIDATEDICTSTACK, op_validatedictstack},
};

}  // namespace

const OperatorFamily kDictionaryOperators = kEntries;
