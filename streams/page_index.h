// The page index of a document that follows the structuring conventions. Its comment lines cut the file into sections,
// and a page's job is a list of them: every resource, then the prolog, the page itself and the trailer.
#pragma once

#include <vector>

#include "streams/masked_stream.h"
#include "streams/stream.h"

// A counted object, held as Ref<PsPag>. It does not keep the stream that it was made from.
struct PsPag;

// Indexes a stream from its start. Answers null when the stream cannot be read and sought, its structure is unusable,
// or it has fewer than two pages.
Ref<PsPag> PSPAG_New(FFs& stream);

// The number of pages.
int PSPAG_GetNPages(const PsPag& index);

// The number of sections in the job of a page, which counts from 1; 0 when there is no such page.
int PSPAG_GetNSections(PsPag& index, int page);

// Those sections, in the order in which they are run.
std::vector<ByteRange> PSPAG_GetSections(PsPag& index, int page);
