// Operators that write to files and print to the standard output.

#include <algorithm>
#include <array>

#include "interp/binary_writer.h"
#include "interp/object_utilities.h"
#include "operators/file_operands.h"
#include "operators/operator_table.h"

namespace {

// Holds the digits of 128 source bytes. It must be at least 2, or op_writehexstring would take no
// bytes and loop for ever.
constexpr size_t kHexBufferSize = 256;

int write_all(FFs& stream, Bytes bytes) {
  poll_bytes(bytes.size());
  const int count = static_cast<int>(bytes.size());
  // A short write counts as a failure too, though part of the bytes may already have gone out.
  return stream.ffsWrite(bytes.data(), count) == count ? 0 : fail(PSERR_IOERROR);
}

// file byte ->
int op_write() {
  PSObject* byte;
  FFs* stream;
  if (psopget1(kInteger, &byte, 0) || fetch_output(&stream, 1)) return 1;
  return stream->ffsPutc(byte->integer()) ? psopdec(2) : fail(PSERR_IOERROR);
}

// file string ->
int op_writestring() {
  PSObject* string;
  FFs* stream;
  return psopget1(kString, &string, 0) || fetch_stream(&stream, 1) || write_all(*stream, string->bytes()) || psopdec(2);
}

// Takes as many bytes off the source as fit into the buffer at two hexadecimal digits each, and answers the digits.
Bytes psf_hexe(Bytes* source, std::span<uint8_t> buffer) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  // With the 256-byte buffer, a string of 300 bytes goes out in pieces of 128, 128 and 44 bytes.
  const size_t count = std::min(source->size(), buffer.size() / 2);
  for (size_t i = 0; i < count; ++i) {
    // The high half comes first: 0xA7 gives index 10, then 7, and so "a7".
    buffer[2 * i] = kDigits[(*source)[i] >> 4];
    buffer[2 * i + 1] = kDigits[(*source)[i] & 0xF];
  }
  *source = source->subspan(count);
  // The answer is a view into the caller's buffer, so it must be written out before the next call
  // overwrites it.
  return buffer.first(2 * count);
}

// file string ->
int op_writehexstring() {
  PSObject* string;
  FFs* stream;
  if (psopget1(kString, &string, 0) || fetch_output(&stream, 1)) return 1;
  std::array<uint8_t, kHexBufferSize> buffer;
  // Each call to psf_hexe shortens `rest`, which ends the loop. An empty string writes nothing and
  // still has its operands popped.
  for (Bytes rest = string->bytes(); !rest.empty();) {
    if (write_all(*stream, psf_hexe(&rest, buffer))) return 1;
  }
  return psopdec(2);
}

// file object tag ->
int op_writeobject() {
  constexpr PSTypeMask kWritable = kNumber | kBoolean | kString | kName | kDictionary | kArray | kNull | kMark;
  // Format 0 means that no binary format is chosen, and this is reported before the operands are
  // looked at.
  if (current_object_format() == 0) return fail(PSERR_UNDEFINED);
  PSObject *file, *object, *tag;
  if (psopget3(kFile, kWritable, kInteger, &file, &object, &tag, 2)) return 1;
  // The tag must fit in one byte, 0 to 255.
  if (tag->integer() < 0 || tag->integer() > UINT8_MAX) return fail(PSERR_RANGECHECK);
  FFs* stream;
  std::vector<uint8_t> sequence;
  // The whole sequence is encoded in memory first, so an object that cannot be encoded writes
  // nothing to the file.
  return fetch_stream(&stream, 2) ||
         encode_binary_sequence(*object, tag->integer(), current_object_format(), &sequence) ||
         write_all(*stream, sequence) || psopdec(3);
}

// ->
int op_flush() {
  psc->std_out->ffsFlush();
  return 0;
}

// string ->
int op_print() {
  PSObject* string;
  if (psopget1(kString, &string, 0)) return 1;
  psfprint(string->text());
  return psopdec(1);
}

int print_text(const PSObject& object) {
  poll_work(1 + object.length);
  psfprint(pscvs(object) += '\n');
  return 0;
}

// An object with no printed form prints nothing, which is no error.
int print_syntax(const PSObject& object) { return psobjprint(object) && psc->error_code != PSERR_NONE; }

// any ->
template <int (*print)(const PSObject&)>
int print_top() {
  PSObject* object;
  // The object is popped only after it has printed, so a failure leaves it on the stack.
  return psopget(&object, 0) || print(*object) || psopdec(1);
}

// a1 ... an -> a1 ... an, printed from the top down
template <int (*print)(const PSObject&)>
int print_all() {
  // Depth 0 is the top. Nothing is popped, and an empty stack prints nothing.
  for (int depth = 0; depth < psc->opstack.count; ++depth) {
    if (print(psc->opstack.top(depth))) return 1;
  }
  return 0;
}

// The last four rows come from two templates, each made once for plain text and once for syntax.
constexpr OperatorEntry kEntries[] = {
    {OP_WRITE, op_write},
    {OP_WRITESTRING, op_writestring},
    {OP_WRITEHEXSTRING, op_writehexstring},
    {OP_WRITEOBJECT, op_writeobject},
    {OP_FLUSH, op_flush},
    {OP_PRINT, op_print},
    {OP_PRINT_TEXT, print_top<print_text>},
    {OP_PRINT_SYNTAX, print_top<print_syntax>},
    {OP_STACK, print_all<print_text>},
    {OP_PSTACK, print_all<print_syntax>},
};

}  // namespace

const OperatorFamily kWriteOperators = kEntries;
