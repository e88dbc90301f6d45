// The operator list "sysdict.dat", which gives the numbered operators their names.
#pragma once

#include <string_view>

#include "interp/object.h"

// Builds systemdict from the list and pushes it on the dictionary stack. Answers nonzero when the list is unusable.
int psldsysd();

// The operator that a name stands for at present, or null. One that the prolog defines counts too, since a document may
// redefine it in terms of itself: /setgray { 1 exch sub setgray } bind def.
const PSObject* find_operator(const PSObject& name);

// The name of an operator number; empty when it is not listed.
std::string_view psopnam(int number);
