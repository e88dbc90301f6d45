/*
 * Makes one object for each call from the file on top of the execution stack. `vekparse` checks
 * the entry and its stream, then `read_token` asks the scanner for tokens until one yields an
 * object, the end of the file or an error. Numbers and booleans arrive complete in the
 * `TokenValue`; for strings and binary forms, a further reader takes the body from the same
 * stream.
 */
#include "interp/token_reader.h"

#include "interp/binary_sequence.h"
#include "interp/file_support.h"
#include "interp/names.h"
#include "interp/scanner.h"
#include "interp/stacks.h"
#include "interp/vm.h"

namespace {

constexpr int kEndOfFile = -1;

using BodyReader = size_t (*)(FFs&, std::span<uint8_t>);

// Not inlined, so that other tokens do not pay for the large frame.
[[gnu::noinline]] int read_string(FFs& stream, BodyReader read_body, PSObject* string) {
  uint8_t body[kMaxLength];
  // The length is known only once the body has been read, so it is gathered here first. The reader
  // answers the whole length even when not all of it fitted, which is how an overlong string
  // shows.
  const size_t length = read_body(stream, std::span(body));
  return length > kMaxLength ? fail(PSERR_LIMITCHECK) : make_string(string, as_text({body, length}));
}

int read_binary_string(FFs& stream, int length, PSObject* string) {
  *string = ps_string(psalloc(length), length);
  // The length came with the token, so the bytes go straight into the string's own storage. A
  // stream that ends early is an error, not a shorter string.
  return stream.ffsRead(string->bytes().data(), length) < length ? fail(PSERR_IOERROR) : 0;
}

// The scanner's names hold no NUL, so they need not be searched for one.
PSObject scanned_name(std::string_view text) { return composite_object(PSTYPE_NAME, psname(text, true), text.size()); }

int read_immediate_name(std::string_view text, bool in_procedure, PSObject* token) {
  *token = in_procedure ? ps_imname(text) : scanned_name(text);
  if (in_procedure) return 0;
  if (evaluate_name(token)) return 1;
  psc->push_literal = 1;
  return 0;
}

int read_token(FFs& stream, PSObject* token, bool in_procedure) {
  const auto give = [token](const PSObject& object) {
    *token = object;
    return 0;
  };
  TokenValue value;
  for (;;) {
    // The object format is looked up anew for each token, so a change of it takes effect from the
    // next one.
    switch (PSCAN_Next(stream, value, current_object_format() != 0)) {
      case PSCAN_EXECNAME: return give(scanned_name(value.name).with_attributes(PSATTR_EXEC));
      case PSCAN_LITNAME: return give(scanned_name(value.name));
      case PSCAN_IMMNAME: return read_immediate_name(value.name, in_procedure, token);
      case PSCAN_INTEGER:
      case PSCAN_REAL:
      case PSCAN_BOOLEAN: return give(value.object);
      // `[` and `<<` give the same mark; only the closing tokens differ.
      case PSCAN_ARRAYBEGIN:
      case PSCAN_DICTBEGIN: return give(ps_mark(PSMARK_MARK));
      case PSCAN_ARRAYEND: return give(ps_mark(PSMARK_ARRAYEND));
      case PSCAN_DICTEND: return give(ps_mark(PSMARK_DICTEND));
      case PSCAN_PROCBEGIN: return give(ps_mark(PSMARK_PROCBEGIN));
      case PSCAN_PROCEND: return give(ps_mark(PSMARK_PROCEND));
      case PSCAN_STRING: return read_string(stream, PSCAN_ReadString, token);
      case PSCAN_HEXSTRING: return read_string(stream, PSCAN_ReadHexString, token);
      case PSCAN_B85STRING: return read_string(stream, PSCAN_ReadBase85String, token);
      case PSCAN_BINSTRING: return read_binary_string(stream, value.object.integer(), token);
      case PSCAN_BOS: return read_object_sequence(stream, token);
      case PSCAN_HNA: return read_number_array(stream, token);
      // The empty span stores nothing. The line end left behind is skipped as white space on the
      // next round.
      case PSCAN_COMMENT: PSCAN_ReadComment(stream, {}); break;
      case PSCAN_EOJ: break;
      case PSCAN_EOF: return kEndOfFile;
      case PSCAN_NONE:
      case PSCAN_SYNTAXERR: return fail(PSERR_SYNTAXERROR);
    }
  }
}

}  // namespace

int vekparse(PSObject* token, bool in_procedure) {
  PSObject* file;
  // `psxget` sets no error code when the stack is empty, so one is set here for both cases.
  if (psxget(&file, 0) || file->type != PSTYPE_FILE) return fail(PSERR_UNREGISTERED);
  FFs* const stream = file->stream();
  return psf_chkread(stream) ? 1 : read_token(*stream, token, in_procedure);
}
