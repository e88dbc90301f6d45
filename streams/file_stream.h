// Streams over files: disk files, the input of the current import wherever the host keeps it, and the built-in files
// that are appended to the filter's library. Nothing here asks whether a document may touch a file; the file operators
// decide that first.
#pragma once

#include <string_view>

#include "streams/stream.h"

// Opens a name with FFS_ mode bits, or answers null. The name is the first of these that it can be:
//   a built-in name     read from behind the search prefix, else from the resources
//   the import's input  read from wherever the host supplies it
//   an absolute path    exactly that file
//   any other           that file, else the one behind the search prefix
// Outside an import only built-in names open. Writing alone empties a file; with reading or appending it is kept,
// and appending writes each time at the end of the file as it then is.
Ref<FFs> FFSBASE_New(std::string_view name, uint32_t mode);

// Opens exactly this disk file, or answers null: no name is special and nothing is searched.
Ref<FFs> open_disk_file(std::string_view path, uint32_t mode);

// Opens a stream over the descriptor of a disk file that was opened for these FFS_ mode bits, with O_APPEND where they
// append; the stream owns it from then on. Nothing is emptied or created here. Answers null, with the descriptor
// closed, when that fails.
Ref<FFs> open_disk_descriptor(int descriptor, uint32_t mode);

// Opens the current import's input for reading: through the host's I/O procedure, else from its memory handle, else as
// the disk file `path`. Answers null when that fails.
Ref<FFs> open_import_input(std::string_view path);

// Has every later FFSBASE_New of exactly this name report its reading; a null procedure ends that.
void FFSBASE_SetProgress(std::string_view name, ProgressProc proc);

// Whether the name is one of the filter's own files, "fonts.dat" among them.
bool is_builtin_name(std::string_view name);

// Reads the built-in file with this index, which is empty when the library does not carry it. It can be sought, but
// does not count as seekable.
Ref<FFs> FFSRC_New(int index);
