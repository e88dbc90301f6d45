// Many calls answer "nothing" both when there is nothing and when the machine could not look. They leave errno to tell
// the two apart.
#pragma once

#include <cerrno>

// Whether errno blames the machine, and so says nothing about what was asked for.
inline bool system_failed() { return errno == ENOMEM || errno == EMFILE || errno == ENFILE || errno == EIO; }
