// What a document does to its files while it is only being measured.
//
// Without a box comment the whole document runs once to measure it and then again to draw it. Its writing, deleting
// and renaming must happen once, or a second run appends twice or finds the file that it renamed gone, and the drawing
// run must find the folder as the measuring run found it, or the two take different branches. So the measuring run
// changes nothing on disk: a file that it writes or renames is a copy kept here, a file that it deletes or renames away
// is marked gone here, and what it reads, lists and asks about passes through these first. All of it ends with the run.
// Folders are never kept here, since a document cannot make or remove one; what is kept is charged to the budget.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/budget.h"
#include "streams/stream.h"

using ChargedString = std::basic_string<char, std::char_traits<char>, ChargedAllocator<char>>;

template <class Value>
using ChargedMap = std::map<ChargedString, Value, std::less<>, ChargedAllocator<std::pair<const ChargedString, Value>>>;

// The bytes of a kept file. Its streams share them, as streams share a file on disk.
struct PrivateFile {
  ChargedVector<uint8_t> bytes;
};

class PrivateFiles {
 public:
  // What is kept for a path: nothing (it is as on disk), a file, or the mark that it is gone.
  struct Entry {
    bool kept;
    std::shared_ptr<PrivateFile> file;  // null when it is gone
  };

  // The key of a path beneath the granted folder: its parts joined by single slashes, without empty parts and ".".
  static std::string key_of(std::string_view path);

  Entry find(std::string_view key) const;

  // Keeps a file under a key, in the place of whatever was there.
  void keep(std::string_view key, std::shared_ptr<PrivateFile> file);

  void mark_gone(std::string_view key);

  // The names directly in a folder whose key is given ("" for the granted folder), each with its entry.
  ChargedMap<Entry> entries_in(std::string_view folder_key) const;

 private:
  ChargedMap<std::shared_ptr<PrivateFile>> files_;  // a null file marks one that is gone
};

// A stream over a kept file, with FFS_ mode bits. Writing alone empties the file first; appending writes at its end.
Ref<FFs> open_private_file(std::shared_ptr<PrivateFile> file, uint32_t mode);
