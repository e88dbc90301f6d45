// Operators that read from files: bytes, strings, lines and tokens.

#include "base/scope_exit.h"
#include "interp/execute.h"
#include "interp/vm.h"
#include "operators/file_operands.h"
#include "operators/operator_table.h"
#include "operators/results.h"
#include "runtime/text.h"
#include "streams/memory_stream.h"

namespace {

// file -> byte true, or false
int op_read() {
  FFs* stream;
  if (fetch_input(&stream, 0)) return 1;
  const int byte = stream->ffsGetc();
  return byte == FFS_EOF ? replace_operands(1, ps_bool(false)) : replace_operands(1, {ps_int(byte), ps_bool(true)});
}

int answer_substring(const PSObject& string, int count, bool complete) {
  return replace_operands(2, {string.interval(0, count), ps_bool(complete)});
}

// file string -> substring filled
int op_readstring() {
  PSObject* string;
  FFs* stream;
  if (psopget1(kString, &string, 0) || fetch_input(&stream, 1)) return 1;
  const int count = stream->ffsRead(string->bytes().data(), string->length);
  return answer_substring(*string, count, count == string->length);
}

// Passes over everything else. Answers FFS_EOF at the end.
int read_hex_digit(FFs& stream) {
  for (int byte; (byte = stream.ffsGetc()) != FFS_EOF;) {
    if (const int digit = hex_digit_value(byte); digit >= 0) return digit;
  }
  return FFS_EOF;
}

int read_hex(FFs& stream, std::span<uint8_t> bytes) {
  int count = 0;
  for (uint8_t& byte : bytes) {
    const int high = read_hex_digit(stream);
    const int low = high == FFS_EOF ? FFS_EOF : read_hex_digit(stream);
    if (low == FFS_EOF) break;
    byte = static_cast<uint8_t>(high << 4 | low);
    ++count;
  }
  return count;
}

// file string -> substring filled
int op_readhexstring() {
  PSObject *file, *string;
  FFs* stream;
  if (psopget2(kFile, kString, &file, &string, 1)) return 1;
  if (string->length == 0) return answer_substring(*string, 0, true);
  if (fetch_input(&stream, 1)) return 1;
  const int count = read_hex(*stream, string->bytes());
  return answer_substring(*string, count, count == string->length);
}

// file string -> line, and whether a line end followed it
int op_readline() {
  PSObject* string;
  FFs* stream;
  if (psopget1(kString, &string, 0) || fetch_input(&stream, 1)) return 1;
  int end;
  const int count = stream->ffsReadUntil(string->bytes().data(), string->length, "\r\n", 2, &end);
  if (end == FFS_EOF && count == string->length) {
    // The line may just fit. Its end is read like any other, so that CR LF counts as one.
    const int next = stream->ffsPeek();
    if (next != FFS_EOF && !is_line_end(next)) return fail(PSERR_RANGECHECK);
    uint8_t nothing;
    stream->ffsReadUntil(&nothing, 1, "\r\n", 2, &end);
  }
  if (end != FFS_EOF) stream->ffsSkip();
  return answer_substring(*string, count, end != FFS_EOF);
}

// Answers as psexec does, but with the operand stack as it was.
int scan_token(const PSObject& file, PSObject* token) {
  if (psxpush(file.with_attributes(PSATTR_EXEC))) return 1;
  const ScopedValue operand_count(psc->opstack.count, psc->opstack.count);
  const int result = psexec(PSEXEC_TOKEN);
  if (result == 0) *token = psc->opstack.top();
  return result;
}

int answer_no_token(int scan_result) { return scan_result > 0 || replace_operands(1, ps_bool(false)); }

int token_of_file(const PSObject& file) {
  PSObject token;
  if (const int result = scan_token(file, &token)) return answer_no_token(result);
  return replace_operands(1, {token, ps_bool(true)});
}

int token_of_string(const PSObject& string) {
  const Ref<FFs> stream = open_string(string);
  const PSObject file = ps_file(stream.get());
  const ScopeExit close([&] { OBJ_Revoke(file.handle()); });
  PSObject token;
  if (const int result = scan_token(file, &token)) return answer_no_token(result);
  const auto used = static_cast<int32_t>(FFSBUF_BufferInfo(*stream).position);
  return replace_operands(1, {string.interval(used, string.length - used), token, ps_bool(true)});
}

// file -> any true, or false
// string -> rest any true, or false
int op_token() {
  PSObject* source;
  if (psopget1(kFile | kString, &source, 0)) return 1;
  return source->type == PSTYPE_FILE ? token_of_file(*source) : token_of_string(*source);
}

constexpr OperatorEntry kEntries[] = {
    {OP_READ, op_read},         {OP_READSTRING, op_readstring}, {OP_READHEXSTRING, op_readhexstring},
    {OP_READLINE, op_readline}, {OP_TOKEN, op_token},
};

}  // namespace

const OperatorFamily kReadOperators = kEntries;
