// What an input's comments say of its bounding box and page count, found without the interpreter. During an import the
// input is taken from wherever the host supplies it, and `name` is used only when that is a file. Neither probe traps.
#pragma once

#include <cstdint>
#include <string_view>

// Stores left, bottom, right and top of "%%BoundingBox:" and answers 1. Answers 0 when there is no valid box, and -1
// when the input is unreadable or empty, or no import is current.
int psbbox(std::string_view name, float box[4]);

// Stores the count of "%%Pages:" and answers 1, or answers 0 when there is none above 0. An unreadable input answers 1
// and leaves the count alone.
int psnpages(std::string_view name, int32_t* count);

// Whether the input is a PDF file rather than PostScript.
bool is_pdf(std::string_view name);

// The pages that the input declares: 1 when it does not say, -1 when it cannot be read.
int32_t count_pages(std::string_view name);
