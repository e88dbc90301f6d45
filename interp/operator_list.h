// The operator list "sysdict.dat", which gives the numbered operators their names.
#pragma once

#include <string_view>

// Builds systemdict from the list and pushes it on the dictionary stack. Answers nonzero when the list is unusable.
int psldsysd();

// The name of an operator number; empty when it is not listed.
std::string_view psopnam(int number);
