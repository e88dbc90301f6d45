// What a document does to its files while it is only being measured.
//
// Without a box comment the whole document runs once to measure it and then again to draw it. Its writing, deleting
// and renaming must happen once, or a second run appends twice or finds the file that it renamed gone, and the drawing
// run must find the folder as the measuring run found it, or the two take different branches. So the measuring run
// changes nothing on disk. A file that it writes is a copy kept here; a name that it deletes or renames away is marked
// gone here; a name that it renames something on disk to, a folder as well as a file, records where that lies on disk.
// What the run reads, lists and asks about passes through these first, and all of them end with the run. A document
// cannot make or remove a folder, so the folders are the disk's, wherever renaming has put them. What is kept is
// charged to the budget.
#pragma once

#include <map>
#include <memory>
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
  // What a name holds for the run.
  struct Entry {
    enum class Kind {
      kDisk,      // what the disk holds under `disk_key`
      kFile,      // a kept file
      kGone,      // nothing, though its folder is there
      kNoFolder,  // nothing, and it lies beneath something gone or a file
    };
    Kind kind = Kind::kDisk;
    std::shared_ptr<PrivateFile> file;
    std::string disk_key;
  };

  // The key of a path beneath the granted folder: its parts joined by single slashes, without empty parts and ".".
  static std::string key_of(std::string_view path);

  // What a key holds, through what was renamed above it.
  Entry find(std::string_view key) const;

  // Keeps a file under a key, in the place of whatever was there.
  void keep(std::string_view key, std::shared_ptr<PrivateFile> file);

  void mark_gone(std::string_view key);

  // Gives `to` what `from` holds, with all that was kept beneath it, and marks `from` gone.
  void move(std::string_view from, std::string_view to);

  // What was kept directly in a folder whose key is given ("" for the granted folder), by name.
  ChargedMap<Entry> entries_in(std::string_view folder_key) const;

 private:
  struct Kept {
    Entry::Kind kind;                   // kFile, kGone or kDisk
    std::shared_ptr<PrivateFile> file;  // of kFile
    ChargedString disk_key;             // of kDisk: what the disk holds there was renamed to this key
  };

  Entry entry_of(const Kept& kept, std::string_view below) const;
  void set(std::string_view key, Kept kept);

  ChargedMap<Kept> kept_;
  size_t deepest_mark_ = 0;  // the most parts of a key that is marked gone or renamed to, which hides what is below
};

// A stream over a kept file, with FFS_ mode bits. Writing alone empties the file first; appending writes at its end.
Ref<FFs> open_private_file(std::shared_ptr<PrivateFile> file, uint32_t mode);
