// The scanner cuts a stream into tokens. It keeps no state of its own and never reads beyond a token and the one white
// space that ends it, because a document may go on reading the same stream itself. Each carriage return that it passes
// counts in the current context's `line_count`.
#pragma once

#include <span>

#include "interp/token_kind.h"
#include "streams/stream.h"

// Skips white space and printer job framing, and finds the next token. With `binary`, bytes from 128 up begin binary
// tokens; without, they are a syntax error.
TokenKind PSCAN_Next(FFs& stream, TokenValue& value, bool binary);

// The body readers follow a token of their kind. Each stores as much of the body as fits and answers its whole length.
// A comment leaves its line end unread; a string that the stream does not close traps with ERR_BADDATA.
size_t PSCAN_ReadComment(FFs& stream, std::span<uint8_t> body);
size_t PSCAN_ReadString(FFs& stream, std::span<uint8_t> body);
size_t PSCAN_ReadHexString(FFs& stream, std::span<uint8_t> body);
size_t PSCAN_ReadBase85String(FFs& stream, std::span<uint8_t> body);
