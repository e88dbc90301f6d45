// The ways in which operators hand back what they have worked out.
#pragma once

#include <string>
#include <string_view>

#include "interp/array.h"

// Replaces the top operands, which have been fetched, by one result.
inline int replace_operands(int count, PSObject result) {
  PsStack& stack = psc->opstack;
  stack.count -= count - 1;
  stack.top() = result;
  return 0;
}

// Replaces them by several results, or fails and leaves them.
inline int replace_operands(int count, std::initializer_list<PSObject> results) {
  if (!psc->opstack.has_room(static_cast<int>(results.size()) - count)) return fail(PSERR_STACKOVERFLOW);
  return psopdec(count) || pspush(results);
}

// Stores at the start of an array or string, and shortens the object to what was stored; `rangecheck` without room.
inline int store_prefix(PSObject* array, std::span<const PSObject> elements) {
  if (psaputin(*array, 0, elements)) return 1;
  *array = array->interval(0, static_cast<int32_t>(elements.size()));
  return 0;
}
inline int store_prefix(PSObject* string, std::string_view text) {
  if (text.size() > string->length) return fail(PSERR_RANGECHECK);
  poll_bytes(text.size());
  std::char_traits<char>::move(static_cast<char*>(string->storage()), text.data(), text.size());
  *string = string->interval(0, static_cast<int32_t>(text.size()));
  return 0;
}
