// The procedure through which a host serves a file from wherever it keeps it.
#ifndef VEK_IO_H
#define VEK_IO_H

#include <vek/contract.h>

typedef intptr_t (*UloIOProc)(intptr_t instance, int message, intptr_t first, intptr_t second);

// The messages, with their two arguments and their answer.
enum {
  ULOIO_OPEN = 1,   // name, mode: the instance for later messages, or 0 to refuse
  ULOIO_READ = 2,   // buffer, count: bytes read, 0 at the end, -1 on failure
  ULOIO_WRITE = 3,  // buffer, count: bytes written
  ULOIO_SEEK = 4,   // address of an int32_t offset, whence (0 start, 1 current, 2 end): the new position or -1
  ULOIO_CLOSE = 5,  // no arguments; the answer is ignored
  ULOIO_EXIST = 6,  // name, with instance 0: -1 when there is no such file
  ULOIO_DELETE = 7  // name, with instance 0: 1 when the file was deleted
};

// The open modes.
enum {
  ULO_READ = 0,
  ULO_WRITE = 1,        // creates or empties the file
  ULO_READWRITE = 2,    // an existing file, kept as it is
  ULO_CREATE = 0x1000,  // with ULO_WRITE or ULO_READWRITE: creates or empties the file
  ULO_DELETE = 0x200,
  ULO_EXIST = 0x4000,
  ULO_ATTACH = -1  // a stream or an instance that is already open
};

#endif
