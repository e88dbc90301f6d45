// The device of the output pass. It turns the interpreter's device calls into the writer's, one picture for each page
// that the host wants.
#pragma once

// Takes a code and a record of graphics/device.h, and answers 0 for success.
int psdvtobz(int code, void* argument);
