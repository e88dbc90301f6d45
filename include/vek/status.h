// How the filter talks back to its host during an import: progress, questions and errors all go through one callback.
#ifndef VEK_STATUS_H
#define VEK_STATUS_H

#include <vek/memory.h>

enum {
  VEK_STATUS_PROGRESS = 0,  // code 0: `first` is the percentage done
  VEK_STATUS_MESSAGE = 1,
  VEK_STATUS_QUESTION = 2,
  VEK_STATUS_ERROR = 3
};

// The code of the progress call that announces the opening of the writer.
enum { VEK_PROGRESS_OPENING = -1 };

// The codes of errors and questions, which are also results of ImportFile.
enum {
  VEK_OK = 0,
  VEK_ERROR_RUN_FAILED = 1,      // a result only: the cause has been reported
  VEK_ERROR_NO_INPUT = 7,        // a result only: the input did not open
  VEK_ERROR_FONT_LIST = 9,       // the writer refused the font list
  VEK_ERROR_INTERPRETER = 10,    // the interpreter failed to start, run or shut down
  VEK_ERROR_WRITER_STATE = 12,   // a writer call came out of order
  VEK_ERROR_WRITER_VALUE = 13,   // a writer call had a value out of range
  VEK_ERROR_BAD_INPUT = 14,      // the input cannot be read, or its program failed; see StatusCallback
  VEK_ERROR_OUTPUT_OPEN = 15,    // the output cannot be created
  VEK_ERROR_OUTPUT_WRITE = 19,   // the output cannot be written
  VEK_ERROR_WRITER_LIMIT = 23,   // the picture exceeds what the writer can hold
  VEK_ERROR_WRITER_DATA = 25,    // a writer call had malformed data
  VEK_ERROR_WRITER_OTHER = 26,   // any other failure of the writer
  VEK_ERROR_NO_RESOURCES = 27,   // no memory, or no writer library
  VEK_ERROR_CANCELLED = 61,      // as a question: "really cancel?"
  VEK_ERROR_WRITER_SUPPORT = 65  // the writer lacks a function
};

// A message whose first argument word is the number of a page that the document drew on and never showed before it
// ended: that page's picture was ended as it stood, and the document may have been cut short.
enum { VEK_MESSAGE_PAGE_NOT_SHOWN = 70 };

enum { VEK_STATUS_ARGUMENTS = 10 };

// Answers 0 to go on. Any other answer to a progress call is a wish to cancel, which the filter confirms at once with
// the question VEK_ERROR_CANCELLED. `arguments` is null or holds VEK_STATUS_ARGUMENTS words. With
// VEK_ERROR_BAD_INPUT the first three are texts or null: the name of the PostScript error, what caused it, and a note
// that tells the user more, such as a limit that was reached or a kind of data that the filter does not read.
typedef int (*StatusCallback)(void* data, int kind, int code, int first, int second, int severity, intptr_t* arguments);

typedef struct HostStatus {
  uint32_t reserved0;
  void* data;  // handed to the callback
  StatusCallback callback;
  uint32_t reserved12[3];
  MemoryHandle input;  // read when the input name is empty; a final 0xFF, zeros aside, is an end mark
} HostStatus;

VEK_OFFSET(HostStatus, data, 4);
VEK_OFFSET(HostStatus, callback, 8);
VEK_OFFSET(HostStatus, input, 24);

#endif
