// Reading the interpreter's own data files, which are lines of fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "streams/stream.h"

// The next line, or none at the end of the stream. Empty lines after it are skipped; a long one comes in pieces.
std::optional<std::string> psldline(FFs& stream);

// Takes the first field, set off by blanks or tabs, from a line. It is empty when there is none.
std::string_view take_field(std::string_view* line);

// The decimal integer at the start of a field, or 0.
int32_t leading_integer(std::string_view field);
