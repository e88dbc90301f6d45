// The filters that need no codec of their own. With the mode FFS_READ each decodes from the stream below it, with
// FFS_WRITE it encodes into that stream and writes its end marker when it closes. Each keeps that stream alive.
#pragma once

#include "streams/stream.h"

// ASCIIHexDecode and ASCIIHexEncode.
Ref<FFs> FFSHEX_New(FFs* below, uint32_t mode);

// ASCII85Decode and ASCII85Encode. The decoder consumes the end marker together with the last group.
Ref<FFs> FFS85_New(FFs* below, uint32_t mode);

// RunLengthDecode and RunLengthEncode. With a record size above 0, no encoded run crosses a record's end.
Ref<FFs> FFSRLC_New(FFs* below, int record_size, uint32_t mode);

// SubFileDecode and NullEncode. The decoder passes `count` bytes when the end string is empty. Otherwise it passes all
// up to and including occurrence number `count`, or all before the first one when that is 0. The string is copied.
Ref<FFs> FFSSUB_New(FFs* below, int count, Bytes end_string, uint32_t mode);

// The eexec decryption of a Type 1 font, binary or hexadecimal. Reads the four lead bytes at once, and answers null
// when the source is not readable or ends before them.
Ref<FFs> FFSEEXEC_New(FFs* source);
