// Byte ranges of a seekable stream, read as one stream: the PostScript section of a DOS EPS file, the segments of a
// PFB font, or the sections that make up one page of a document.
#pragma once

#include <vector>

#include "streams/stream.h"

struct ByteRange {
  int64_t offset;
  int64_t length;

  bool operator==(const ByteRange&) const = default;
};

// Joins the ranges of a source that nobody else reads meanwhile. Answers null when there is no range, or the source
// cannot be read and sought.
Ref<FFs> FFSMASK_New(FFs* source, std::vector<ByteRange> segments);

// Has all masked streams report their reading; null ends that.
void FFSMASK_SetProgress(ProgressProc proc);
