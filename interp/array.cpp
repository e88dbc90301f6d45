#include "interp/array.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "interp/vm.h"
#include "runtime/numeric.h"

namespace {

PSObject* slots_of(const PSObject& array) { return static_cast<PSObject*>(array.storage()); }

int store_elements(PSObject* slots, std::span<const PSObject> values, VMMode mode) {
  poll_work(static_cast<int64_t>(values.size()));
  for (const PSObject& value : values) {
    if (mode == VMMODE_GLOBAL && psc->limit_access && is_local(value)) return fail(PSERR_INVALIDACCESS);
    store_slot(slots++, value, mode);
  }
  return 0;
}

}  // namespace

int psacreat(PSObject* array, uint8_t attributes, int32_t count) {
  if (count < 0) return fail(PSERR_RANGECHECK);
  if (count > kMaxLength) return fail(PSERR_LIMITCHECK);
  auto* const slots = static_cast<PSObject*>(psalloc(count * sizeof(PSObject)));
  // A new local array goes with its save and needs no journal; a global one does as soon as it takes a local value.
  std::fill_n(slots, count, PSObject{.stamp = current_vm_mode() == VMMODE_LOCAL ? psc->stamp : 0});
  *array = composite_object(PSTYPE_ARRAY, slots, count).with_attributes(attributes);
  if (psc->making_prolog && attributes & PSATTR_EXEC) *array = as_prolog_code(*array);
  return 0;
}

int make_array(PSObject* array, std::span<const PSObject> elements, uint8_t attributes) {
  PSObject made;
  if (psacreat(&made, attributes, saturate<int32_t>(elements.size()))) return 1;
  if (store_elements(slots_of(made), elements, current_vm_mode())) return 1;
  *array = made;
  return 0;
}

int psagetin(const PSObject& array, int32_t index, int32_t count, PSObject* interval) {
  if (!array.holds_range(index, count)) return fail(PSERR_RANGECHECK);
  *interval = array.interval(index, count);
  return 0;
}

int psaput(const PSObject& array, int32_t index, const PSObject& value) { return psaputin(array, index, {&value, 1}); }

int psaputin(const PSObject& array, int32_t index, std::span<const PSObject> values) {
  if (!array.holds_range(index, saturate<int32_t>(values.size()))) return fail(PSERR_RANGECHECK);
  // The prolog binds its procedures after it has made them.
  const bool building = psc->making_prolog && array.is_prolog_code();
  if (array.access() != PSACCESS_UNLIMITED && !building) return fail(PSERR_INVALIDACCESS);
  ++psc->array_changes;
  PSObject* const slots = slots_of(array) + index;
  // Which VM the array lies in matters neither to a simple value nor to a slot that this save has journalled.
  const bool mode_matters = values.size() != 1 || values[0].is_composite() || slots->stamp != psc->stamp;
  const VMMode mode = mode_matters && psisglob(array.storage()) ? VMMODE_GLOBAL : VMMODE_LOCAL;
  // An interval of the same array may overlap the slots, and storing in order would then overwrite what it has yet to
  // read.
  const std::less<const PSObject*> before;
  if (before(values.data(), slots + values.size()) && before(slots, values.data() + values.size())) {
    const std::vector<PSObject> unchanged(values.begin(), values.end());
    return store_elements(slots, unchanged, mode);
  }
  return store_elements(slots, values, mode);
}
