// One import as the user sees it: its progress, and the one line that says why it failed.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "host/filter_setup.h"
#include "host/page_comments.h"

// What one import is to give, once the document's comments are known.
struct ImportPlan {
  std::set<uint32_t> pages;           // empty: all
  std::set<uint32_t> required_pages;  // pages named alone, which must come
  PageComments comments;
  bool held = false;       // one picture, sent whole to the request's output once the import is over
  bool discarded = false;  // nothing is kept: the import only shows whether the document runs
};

// A count of pages in words, such as "1 page" or "3 pages".
std::string pages_of(uint32_t count);

// Throws a Failure unless every page that was asked for has its picture. Answers a line for the user when the document
// gave less than its comments promised.
std::optional<std::string> import_document(FilterSetup& filter, const Input& input, const Request& request,
                                           const ImportPlan& plan);
