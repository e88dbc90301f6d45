// Turns the two composite binary tokens into arrays. All here answer 0, or 1 with an error code.
#pragma once

#include "interp/object.h"
#include "streams/stream.h"

// Reads a binary object sequence into an executable PSTYPE_BOSARRAY.
int read_object_sequence(FFs& stream, PSObject* array);

// Reads a homogeneous number array into a literal array.
int read_number_array(FFs& stream, PSObject* array);

// Replaces an immediately evaluated name, of either encoding, by the value that it has now; `undefined` without one.
int evaluate_name(PSObject* object);
