/*
 * Loads the operator list into two dictionaries and answers questions from them. systemdict maps
 * names to operators, while opname_dict maps entries back to names and also holds the operators
 * behind void names. psldsysd must run before the two lookups, since it creates opname_dict.
 */
#include "interp/operator_list.h"

#include "interp/data_lines.h"
#include "interp/dictionary.h"
#include "streams/file_stream.h"

namespace {

// A line is a number, a name, and "void" where the prolog defines that name.
int enter_operator(std::string_view line, PixIndex* systemdict) {
  PSObject entry = ps_oper(leading_integer(take_field(&line)));
  const std::string_view text = take_field(&line);
  if (text.empty()) return 0;
  if (text.size() > kMaxNameLength) return 1;
  const PSObject name = ps_name(text);
  if (take_field(&line) == "void") {
    // Stored while the entry is still an operator, so that find_operator can answer it once the
    // prolog has put a procedure under the name.
    if (psdadd(psc->opname_dict, name, entry, false)) return 1;
    entry.type = PSTYPE_VOID;
  }
  return psdadd(systemdict, name, entry, false) || psdadd(psc->opname_dict, entry, name, false);
}

}  // namespace

int psldsysd() {
  const Ref<FFs> list = FFSBASE_New("sysdict.dat", FFS_READ);
  if (!list) return 1;
  const PSObject systemdict = psdcreat(0);
  psc->opname_dict = psdcreat(0).dictionary();
  while (const auto line = psldline(*list)) {
    if (enter_operator(*line, systemdict.dictionary())) return 1;
  }
  if (!psc->imagefill_allowed) psddel(systemdict.dictionary(), ps_name("setimagefill"));
  return psdpush(systemdict);
}

const PSObject* find_operator(const PSObject& name) {
  const PSObject* const value = psdssrch(name);
  if (!value || value->type == PSTYPE_OPERATOR) return value;
  const PSObject* const listed = value->is_procedure() ? psdsrch(psc->opname_dict, name) : nullptr;
  const PSObject* const original = listed ? psdsrch(system_dictionary(), name) : nullptr;
  // Equal values mean that both are the same array in memory. After a document's own /setgray the
  // name finds another array, and the answer is null.
  return original && original->value == value->value ? listed : nullptr;
}

std::string_view psopnam(int number) {
  const PSObject* const name = psdsrch(psc->opname_dict, ps_oper(number));
  return name ? name->text() : std::string_view();
}
