/*
 * Makes the objects whose value refers to something shared, a name's interned text or a stream's
 * published handle, and answers type names through the same interning.
 */
#include "interp/object.h"

#include <string>

#include "interp/names.h"

namespace {

const char* type_name(PSType type) {
  switch (type) {
    case PSTYPE_BOOLEAN: return "boolean";
    case PSTYPE_FILE: return "file";
    case PSTYPE_INTEGER: return "integer";
    case PSTYPE_MARK: return "mark";
    case PSTYPE_NULL: return "null";
    case PSTYPE_OPERATOR: return "operator";
    case PSTYPE_REAL: return "real";
    case PSTYPE_SAVE: return "save";
    case PSTYPE_CONDITION: return "condition";
    case PSTYPE_FONT: return "font";
    case PSTYPE_LOCK: return "lock";
    case PSTYPE_PACKEDARRAY: return "packedarray";
    case PSTYPE_ARRAY:
    case PSTYPE_BOSARRAY: return "array";
    case PSTYPE_DICT: return "dict";
    case PSTYPE_NAME: return "name";
    case PSTYPE_STRING: return "string";
    case PSTYPE_PATH: return "path";
    case PSTYPE_GSTATE: return "gstate";
    default: return "";
  }
}

}  // namespace

PSObject ps_name(std::string_view text) {
  // The cut comes first because psname takes no NULs and the object's length must match the
  // interned copy. Without a NUL, find gives npos and the text stays whole.
  text = text.substr(0, text.find('\0'));
  return composite_object(PSTYPE_NAME, psname(text, true), text.size());
}

PSObject ps_imname(std::string_view text) {
  PSObject name = ps_name(text);
  name.type = PSTYPE_IMMNAME;
  return name;
}

PSObject ps_file(FFs* stream) {
  const ObjHandle handle = stream ? OBJ_Publish(header_of(stream)) : ObjHandle::kNone;
  return {.type = PSTYPE_FILE, .value = static_cast<uint64_t>(handle)};
}

PSObject psobjtyp(const PSObject& object) {
  // An integer gives `integertype`. A type without a case in type_name, such as PSTYPE_IMMNAME,
  // gives plain `type`.
  return ps_name(std::string(type_name(object.type)) + "type").with_attributes(PSATTR_EXEC);
}
