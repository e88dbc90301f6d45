// The patterns of `filenameforall` and `wild`: '*' stands for any run of bytes, '?' for one byte, and '\' makes the
// next byte literal.
#pragma once

#include <string>
#include <string_view>

// Whether the whole text matches. A star takes the first occurrence of what follows it, and never goes back.
bool ps_wild(std::string_view text, std::string_view pattern);

// Takes the leading wildcards and the literal bytes up to the next one off a pattern, and answers those bytes.
std::string ps_wildrun(std::string_view* pattern);
