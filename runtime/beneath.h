// Opening names beneath a folder that another process may be changing at the same time.
//
// A name is resolved in one walk from a descriptor of the folder, and the walk follows no symbolic link, wherever the
// link points. The last step of the walk is the open itself, and removing or renaming works from the descriptor of
// the folder that the walk reached, so no name is looked up twice: a folder that is swapped for a link between two
// calls leads nowhere, and what is opened, removed or renamed lies beneath the folder when that happens. The kernel's
// openat2 does the walk in one call where it has it; elsewhere each part is opened from the descriptor of the one
// before, which is just as safe and answers as the kernel does.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "runtime/descriptor.h"

// Opens a relative path beneath `folder` with the flags and mode of open(2); an empty path is the folder itself.
// Answers a descriptor, or a negative one with errno set: ELOOP where the path passes through or ends at a symbolic
// link (only O_PATH | O_NOFOLLOW opens a last part that is a link, as the link itself), EXDEV where it is absolute or
// would leave the folder by "..", EINVAL where it holds a NUL.
OwnedDescriptor open_beneath(int folder, std::string_view path, int flags, mode_t mode = 0);

// The same, one part at a time with openat. It is what open_beneath does where the kernel lacks openat2.
OwnedDescriptor open_beneath_by_parts(int folder, std::string_view path, int flags, mode_t mode = 0);

// Opens a plain file beneath `folder` for reading or writing, and nothing else: a folder, pipe, socket or device is
// never opened for I/O, since opening some of them acts on them. The walk ends in a descriptor that can only be asked
// what it is (O_PATH), and a plain file is then opened from that descriptor, not from its name again. With O_CREAT a
// missing file is made, and only where nothing was there (O_EXCL). Answers as open_beneath does, with EISDIR for a
// folder and ENXIO for any other file that is not plain. Without /proc nothing can be opened so, and nothing opens.
OwnedDescriptor open_plain_beneath(int folder, std::string_view path, int flags, mode_t mode = 0);

// The folder that holds a path's last part, reached as open_beneath reaches it and opened for the calls that take a
// folder's descriptor and a name in it, and that last part.
struct PlaceBeneath {
  OwnedDescriptor folder;
  std::string_view leaf;  // in the path

  explicit operator bool() const { return static_cast<bool>(folder); }
};
PlaceBeneath place_beneath(int folder, std::string_view path);

// Whether the folder holds a symbolic link of this name.
bool is_link_in(int folder, std::string_view leaf);
