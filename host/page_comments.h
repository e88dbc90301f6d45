// What a document's comments say of its pages, so that vekimport can check a choice of pages before it imports and
// tell afterwards when the document gave less than it promised. Lines are read as the filter's own probe reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct PageComments {
  // "%%Pages:" with a count above 0, found as the filter finds it.
  std::optional<uint32_t> declared;
  // Whether the comments leave the document open at its end: no "%%PageTrailer", "%%Trailer" or "%%EOF" follows
  // the last "%%Page:", outside included documents.
  bool ends_open = true;
};

// Reads the whole file from its start. Throws a Failure when it is cancelled.
PageComments read_page_comments(int descriptor, const std::string& title);
