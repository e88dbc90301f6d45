// What the processor that runs the library can do beyond what the build assumes, asked once as the library loads, so
// that a loop over many points can take a wider form where there is one.
#pragma once

#if defined(__x86_64__)
// Whether the processor has AVX2. Hidden, so that a test of it reads it directly rather than through the symbol table.
extern const bool kHasAvx2 __attribute__((visibility("hidden")));
#endif
