// The PostScript object: sixteen bytes that are copied by value between stacks, arrays and dictionaries.
//
// A simple value lives in the object. An array, string or dictionary points into virtual memory, and a name at its
// interned text. A file or path holds a handle, because a document can keep copies of it after it is closed.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/counted.h"

class FFs;
struct PixIndex;

enum PSType : uint8_t {
  PSTYPE_BOOLEAN = 0,
  PSTYPE_FILE = 1,
  PSTYPE_INTEGER = 2,
  PSTYPE_MARK = 3,
  PSTYPE_NULL = 4,
  PSTYPE_OPERATOR = 5,
  PSTYPE_REAL = 6,
  PSTYPE_SAVE = 7,
  PSTYPE_VOID = 8,  // a listed operator that the prolog has yet to define; lookups pass over it
  // These four have a type name, but no object is ever made of them.
  PSTYPE_CONDITION = 10,
  PSTYPE_FONT = 11,
  PSTYPE_LOCK = 12,
  PSTYPE_PACKEDARRAY = 13,
  // Composite from here on.
  PSTYPE_ARRAY = 100,
  PSTYPE_DICT = 102,
  PSTYPE_IMMNAME = 103,
  PSTYPE_NAME = 104,
  PSTYPE_STRING = 105,
  PSTYPE_PATH = 106,  // only in the state of `pathforall`
  PSTYPE_GSTATE = 107,
  PSTYPE_BOSARRAY = 108,  // a binary object sequence, on its way from the token reader to the execution loop
};

constexpr uint8_t PSATTR_EXEC = 0x80;
// Marks the execution stack's own bookkeeping: a procedure being stepped through, an operator's continuation, the null
// that ends a nested run. The loop trusts it, so no object that a document can reach may carry it.
constexpr uint8_t PSATTR_RUNNING = 0x40;
constexpr uint8_t PSATTR_ACCESS = 0x30;
// Marks a procedure of the prolog's, which is read-only. Running it is the interpreter's own code, which may use the
// room above the stacks' limits (interp/room.h says which arrays carry it). A document may reach and run such a
// procedure: it is the interpreter's code all the same, and nothing of the document's is in it.
constexpr uint8_t PSATTR_PROLOG = 0x08;

enum PSAccess : uint8_t {
  PSACCESS_UNLIMITED = 0x00,
  PSACCESS_READONLY = 0x10,
  PSACCESS_EXECUTEONLY = 0x20,
  PSACCESS_NOACCESS = 0x30,
};

enum PSMarkKind : int32_t { PSMARK_MARK, PSMARK_ARRAYEND, PSMARK_DICTEND, PSMARK_PROCBEGIN, PSMARK_PROCEND };

// The most elements in a string or array, and the longest name.
constexpr int kMaxLength = 65535;
constexpr int kMaxNameLength = 127;

struct PSObject {
  PSType type = PSTYPE_NULL;
  uint8_t attributes = 0;
  uint16_t length = 0;  // of a string, name or array; the stop flag of the `stopped` continuation
  uint32_t stamp = 0;   // in an array or dictionary: the save under which this slot was last stored (see vm.h)
  uint64_t value = 0;

  bool is_executable() const { return attributes & PSATTR_EXEC; }
  bool is_running() const { return attributes & PSATTR_RUNNING; }
  PSAccess access() const { return static_cast<PSAccess>(attributes & PSATTR_ACCESS); }

  bool is_composite() const { return type >= PSTYPE_ARRAY; }
  // Whether the value points into a block that was made for this object. A name's text belongs to the name table.
  bool has_block() const {
    return is_composite() && type != PSTYPE_NAME && type != PSTYPE_IMMNAME && type != PSTYPE_PATH;
  }
  bool is_number() const { return type == PSTYPE_INTEGER || type == PSTYPE_REAL; }
  bool is_text() const { return type == PSTYPE_NAME || type == PSTYPE_STRING; }
  bool is_procedure() const { return type == PSTYPE_ARRAY && is_executable(); }
  bool is_prolog_code() const { return type == PSTYPE_ARRAY && attributes & PSATTR_PROLOG; }
  bool is_mark(PSMarkKind kind) const { return type == PSTYPE_MARK && integer() == kind; }
  bool is_continuation(int number) const { return type == PSTYPE_OPERATOR && is_running() && integer() == number; }

  // The value, by type. The caller has checked the type.
  int32_t integer() const { return static_cast<int32_t>(value); }  // also a mark's kind, operator number, save level
  float real() const { return std::bit_cast<float>(static_cast<uint32_t>(value)); }
  float number() const { return type == PSTYPE_REAL ? real() : static_cast<float>(integer()); }
  bool boolean() const { return value != 0; }
  void* storage() const { return reinterpret_cast<void*>(value); }
  std::span<uint8_t> bytes() const { return {static_cast<uint8_t*>(storage()), length}; }
  std::string_view text() const { return {static_cast<const char*>(storage()), length}; }  // a name's ends in a NUL
  std::span<const PSObject> elements() const { return {static_cast<const PSObject*>(storage()), length}; }
  PixIndex* dictionary() const { return static_cast<PixIndex*>(storage()); }
  ObjHandle handle() const { return ObjHandle{value}; }
  // Null once the file is closed. Share it before running anything of the document's.
  FFs* stream() const { return body_of<FFs>(OBJ_Resolve(handle())); }

  bool holds_range(int32_t index, int32_t count) const { return index >= 0 && count >= 0 && count <= length - index; }

  // The part of a string or array, sharing its storage. The range must be held.
  PSObject interval(int32_t index, int32_t count) const {
    const size_t element_size = type == PSTYPE_STRING ? 1 : sizeof(PSObject);
    return {type, attributes, static_cast<uint16_t>(count), 0, value + index * element_size};
  }

  PSObject with_attributes(uint8_t added) const {
    return {type, static_cast<uint8_t>(attributes | added), length, 0, value};
  }
  PSObject without_attributes(uint8_t removed) const {
    return {type, static_cast<uint8_t>(attributes & ~removed), length, 0, value};
  }
};
static_assert(sizeof(PSObject) == 16);

constexpr PSObject simple_object(PSType type, uint32_t value, uint8_t attributes = 0) {
  return {type, attributes, 0, 0, value};
}

inline PSObject composite_object(PSType type, const void* storage, size_t length = 0) {
  return {type, 0, static_cast<uint16_t>(length), 0, reinterpret_cast<uintptr_t>(storage)};
}

// The constructors. All give literal objects but ps_oper.
constexpr PSObject ps_int(int32_t value) { return simple_object(PSTYPE_INTEGER, value); }
constexpr PSObject ps_real(double value) {
  return simple_object(PSTYPE_REAL, std::bit_cast<uint32_t>(static_cast<float>(value)));
}
constexpr PSObject ps_bool(bool value) { return simple_object(PSTYPE_BOOLEAN, value); }
constexpr PSObject ps_null() { return {}; }
constexpr PSObject ps_mark(PSMarkKind kind) { return simple_object(PSTYPE_MARK, kind); }
constexpr PSObject ps_save(int32_t level) { return simple_object(PSTYPE_SAVE, level); }
constexpr PSObject ps_oper(int32_t number) { return simple_object(PSTYPE_OPERATOR, number, PSATTR_EXEC); }

// A string over bytes that outlive it; the caller has checked the count.
inline PSObject ps_string(const void* bytes, size_t count) { return composite_object(PSTYPE_STRING, bytes, count); }

// A name, and an immediately evaluated one. The text is interned; it is cut at a NUL and the caller has checked its
// length against kMaxNameLength.
PSObject ps_name(std::string_view text);
PSObject ps_imname(std::string_view text);

// A file. All objects of one stream share one reference on it, which OBJ_Revoke(handle()) gives up. A null stream gives
// a file that is closed from the start.
PSObject ps_file(FFs* stream);

// A gstate object over its slot in virtual memory (see graphics/gstate.h).
inline PSObject ps_gstate(const PSObject* slot) { return composite_object(PSTYPE_GSTATE, slot); }

// Turns an integer into a real in place, and leaves anything else alone.
inline void ps_make_real(PSObject* object) {
  if (object->type == PSTYPE_INTEGER) *object = ps_real(object->integer());
}

// Whether two objects are identical in type, attributes, length and value.
inline bool psobjsame(const PSObject& a, const PSObject& b) {
  return a.type == b.type && a.attributes == b.attributes && a.length == b.length && a.value == b.value;
}

// The executable name that `type` answers for the object.
PSObject psobjtyp(const PSObject& object);
