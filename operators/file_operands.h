// The checked fetches of the file operators.
#pragma once

#include "interp/file_support.h"
#include "interp/stacks.h"
#include "interp/vm.h"

// The stream of a file operand; `ioerror` when it has been closed.
inline int fetch_stream(FFs** stream, int depth) {
  PSObject* file;
  if (psopget1(kFile, &file, depth)) return 1;
  *stream = file->stream();
  return *stream ? 0 : fail(PSERR_IOERROR);
}

// The same for one that is to be read or written.
inline int fetch_input(FFs** stream, int depth) { return fetch_stream(stream, depth) || psf_chkread(*stream); }
inline int fetch_output(FFs** stream, int depth) { return fetch_stream(stream, depth) || psf_chkwrite(*stream); }

// The stream that a new filter is to lie over, from a file or a string; `limitcheck` when that would make the chain of
// filters too long.
inline int fetch_filter_source(Ref<FFs>* stream, int depth) {
  PSObject* operand;
  if (psopget1(kFile | kString, &operand, depth)) return 1;
  *stream = operand->type == PSTYPE_STRING ? open_string(*operand) : Ref<FFs>::share(operand->stream());
  if (!*stream) return fail(PSERR_IOERROR);
  return (*stream)->chain_length() >= kMaxFilterChain && fail(PSERR_LIMITCHECK);
}
