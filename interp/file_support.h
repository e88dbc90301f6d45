// Between the file operators and the streams: the standard streams, and which files a document may touch.
//
// A document may read its input, the built-in files and the font files of "fonts.dat"; the search prefix serves these
// lookups of the interpreter's own and nothing else, since it may be a folder that holds the user's files. Everything
// else, and all writing, deleting, renaming and listing, works only inside the directory that the embedder grants
// (`file_directory`), where relative names resolve. No name may pass through ".." or a symbolic link. A run that only
// measures the document changes nothing there (interp/private_files.h).
// Each name is resolved in one walk from the folder's descriptor that ends in the open, removal or rename itself, so a
// folder that another process swaps for a link meanwhile leads nowhere (runtime/beneath.h). A refusal is
// `invalidfileaccess`, and tells nothing about whether the file exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "interp/context.h"
#include "runtime/export.h"

// The most files that are open for documents at one time. The descriptors are the host's.
constexpr int kMaxOpenFiles = 128;

// The longest name that `file` takes, and that the other operators do.
constexpr size_t kMaxLongFileName = 4095;
constexpr size_t kMaxFileName = 255;

// Make the context's standard streams and `file_support`, and release whatever there is of them. Standard input cannot
// be read; the two outputs take everything and keep nothing.
void psfinit();
void psffin();

// Writes to the standard output stream.
void psfprint(std::string_view text);

// Reads a file, or standard input for null, up to a line end, which stays unread, and shortens the string to the line.
VEK_EXPORT int psfreadline(const PSObject* file, PSObject* string);

// Check a file object's stream: `ioerror` when it is null, `invalidfileaccess` when it works the other way.
inline int psf_chkread(const FFs* stream) {
  return !stream ? fail(PSERR_IOERROR) : !stream->ffsIsReadable() && fail(PSERR_INVALIDFILEACCESS);
}
inline int psf_chkwrite(const FFs* stream) {
  return !stream ? fail(PSERR_IOERROR) : !stream->ffsIsWritable() && fail(PSERR_INVALIDFILEACCESS);
}

enum class GrantedFolder { kNone, kMissing, kPresent };

// Whether the embedder has granted a folder for the document's own files, and whether it is there now.
GrantedFolder granted_folder();

// Lets the document read a file that "fonts.dat" names, wherever it lies.
void allow_font_file(std::string_view name);

// Counts a new stream among the open files for as long as it lives; `limitcheck` when they are too many.
int count_as_open_file(FFs& stream);

// Opens a name on a document's behalf, with FFS_ mode bits. Answers null with an error code.
Ref<FFs> open_document_file(std::string_view name, uint32_t mode);

// The length of a file that the document may read, 0 where it cannot be told; nothing when there is no such file.
std::optional<int64_t> document_file_length(std::string_view name);

// `file`: makes the file object for a name, which may be a special one, and an access string.
int psf_openfile(PSObject* file, std::string_view name, std::string_view access);

// `deletefile` and `renamefile`.
int psfdelete(std::string_view name);
int psfrename(std::string_view old_name, std::string_view new_name);

struct SplitPath {
  std::string_view directory;
  std::string_view pattern;
};

// Splits a path at its last separator. Only a colon stays with the directory.
SplitPath psf_splitpath(std::string_view path);

// The next name of a directory that matches, or nothing at the end. A pattern starts an enumeration and ends the one
// before it; without one the last enumeration goes on. Each name begins with the pattern's folder part, so that it
// can be opened as it stands, and "." and ".." are never among them.
std::optional<std::string> psfdirnext(std::optional<std::string_view> pattern = std::nullopt);
