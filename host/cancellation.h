// Ctrl-C, the time limit and the other signals that would end the process. Their signals only raise a flag, which the
// status callback passes on to the filter, so an import always ends in good order and leaves no half-written file.
#pragma once

#include <string>

#include "host/failure.h"

// A time of 0 sets no limit.
void watch_for_cancellation(double timeout_seconds);

bool is_cancelled();

Failure cancellation_of(const std::string& document);
