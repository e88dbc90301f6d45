// The filter as a host sees it. The host loads the library (vek/library.h), creates a setup, adjusts it with escapes,
// imports any number of files with it, one at a time, and destroys it.
#ifndef VEK_FILTER_H
#define VEK_FILTER_H

#include <vek/library.h>
#include <vek/setup.h>

#define VEK_FILTER_LIBRARY "ul_vek.flt"

#define VEK_ENTRY_IMPORT_FILE "ImportFile"
#define VEK_ENTRY_CREATE_SETUP "CreateSetup"
#define VEK_ENTRY_DESTROY_SETUP "DestroySetup"
#define VEK_ENTRY_EDIT_SETUP "EditSetup"
#define VEK_ENTRY_ESCAPE_SETUP "EscapeSetup"
#define VEK_ENTRY_GET_VERSION "ULOGetFilterVersion"
#define VEK_ENTRY_GET_FILE_INFO "GetFileInfo"

enum {
  VEK_ORDINAL_IMPORT_FILE = 1001,
  VEK_ORDINAL_CREATE_SETUP = 1002,
  VEK_ORDINAL_DESTROY_SETUP = 1003,
  VEK_ORDINAL_EDIT_SETUP = 1004,
  VEK_ORDINAL_ESCAPE_SETUP = 1005,
  VEK_ORDINAL_GET_VERSION = 1006,
  VEK_ORDINAL_GET_FILE_INFO = 1007,
  VEK_ORDINAL_LIBRARY_PATH = 1008
};

enum { VEK_FILTER_VERSION = 0x07000007 };

// What DestroySetup answers for a null handle.
enum { VEK_BAD_SETUP = -7 };

enum {
  // `data` names an input. Answers its page count, or -1. `out` is an array of size + 1 texts: the first is a constant
  // title, the others are page names that the host releases with free.
  VEK_ESCAPE_LIST_PAGES = 38,
  VEK_ESCAPE_SELECT_PAGES = 39,  // `data` holds `size` uint32_t page numbers, counted from 1
  VEK_ESCAPE_OPTION_FLAG = 40,
  VEK_ESCAPE_PUT_OPTIONS = 42,  // these two are what the filter asks of a setup that is not its own
  VEK_ESCAPE_GET_OPTIONS = 43,
  VEK_ESCAPE_IO_PROC = 81,      // `data` is the UloIOProc itself; `size` is VEK_ESCAPE_WORD_SIZE
  VEK_ESCAPE_OPTION_BYTE = 82,  // `data` points to the byte; `size` is VEK_ESCAPE_WORD_SIZE
  VEK_ESCAPE_DEVICE_FONTS = 92
};

enum { VEK_ESCAPE_WORD_SIZE = 4 };  // any other size leaves escapes 81 and 82 without effect

// Facts about an input, stored under the keys 1 to 9. The host sets `size`, and a field counts only when that covers
// it.
typedef struct FileInfoRecord {
  int32_t size;
  uint8_t reserved4[4];
  double key1;   // positive
  int32_t key3;  // at least 1, like all the integers but key8
  uint8_t reserved20[4];
  double key2;  // positive
  int32_t key4;
  int32_t key5;
  int32_t key6;
  int32_t key7;
  int32_t key8;  // 0 or 1
  int32_t key9;
  uint32_t present;  // bit key - 1 is set once that key has been stored
} FileInfoRecord;

enum { VEK_FILE_INFO_SIZE = 60, VEK_INFO_BAD_KEY = 17921, VEK_INFO_BAD_VALUE = 17922 };

VEK_OFFSET(FileInfoRecord, key1, 8);
VEK_OFFSET(FileInfoRecord, key3, 16);
VEK_OFFSET(FileInfoRecord, key2, 24);
VEK_OFFSET(FileInfoRecord, key4, 32);
VEK_OFFSET(FileInfoRecord, key5, 36);
VEK_OFFSET(FileInfoRecord, key6, 40);
VEK_OFFSET(FileInfoRecord, key7, 44);
VEK_OFFSET(FileInfoRecord, key8, 48);
VEK_OFFSET(FileInfoRecord, key9, 52);
VEK_OFFSET(FileInfoRecord, present, 56);

// Turns `input` into pictures; the two names go to the writer. Answers VEK_OK or a code of vek/status.h.
typedef int32_t (*ImportFileProc)(void* reserved, const char* first_name, const char* second_name, const char* input,
                                  ImportParams* params);

// Answers a handle that holds a SetupBlock, or null. Null or empty names choose the default profile and its mode.
typedef MemoryHandle (*CreateSetupProc)(void* instance, const char* profile, const char* mode, uint32_t flags);

typedef int32_t (*DestroySetupProc)(MemoryHandle setup);

// This filter has no dialogue, so the call does nothing.
typedef int32_t (*EditSetupProc)(void* instance, void* window, MemoryHandle setup);

typedef int32_t (*EscapeSetupProc)(MemoryHandle setup, int32_t escape, int32_t size, void* data, void* out,
                                   void* extra);

typedef uint32_t (*GetFilterVersionProc)(void);

// `source` is the instance for `io_proc` or, without a procedure and a name, a MemoryHandle that holds the input.
typedef int32_t (*GetFileInfoProc)(const char* name, FileInfoRecord* record, intptr_t source, UloIOProc io_proc);

#endif
