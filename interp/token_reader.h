// The token reader: turns what the scanner finds into objects for the execution loop.
#pragma once

#include "interp/object.h"

// Reads the next token of the file on top of the execution stack. Answers 0 with the object, -1 at the end of the file,
// or 1 with an error code. Brackets and braces come as marks. With `in_procedure`, `//name` gives an immediately
// evaluated name and not its value.
int vekparse(PSObject* token, bool in_procedure = false);
