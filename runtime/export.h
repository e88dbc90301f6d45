// Symbols are hidden by default; this is how one is let out.
#pragma once

// Marks a function or variable that a library offers to the outside. The library's version script must list it too,
// and no exception may leave such a function.
#define VEK_EXPORT extern "C" __attribute__((visibility("default")))
