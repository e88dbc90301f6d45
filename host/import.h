// One import as the user sees it: its progress, and the one line that says why it failed.
#pragma once

#include "host/filter_setup.h"

// Throws a Failure unless every page that was asked for has its picture.
void import_document(FilterSetup& filter, const Input& input, const Request& request);
