// The operator that puts a filter over a file or a string.

#include "operators/filter_operator.h"

#include <algorithm>

#include "interp/dictionary.h"
#include "interp/vm.h"
#include "operators/file_operands.h"
#include "operators/operator_table.h"
#include "operators/results.h"
#include "streams/filters/ccitt_filter.h"
#include "streams/filters/dct_filter.h"
#include "streams/filters/text_filters.h"
#include "streams/filters/unavailable_filters.h"

// op_filter uses a name's position here as the index into kFilterKinds, so a new filter goes at
// the same place in both tables and raises kFilterKindCount. The longest names, such as
// RunLengthDecode, have 15 characters and just leave room for the closing NUL.
const char ps_filts[kFilterKindCount][16] = {
    "ASCIIHexDecode",  "ASCIIHexEncode",  "ASCII85Decode",  "ASCII85Encode",  "LZWDecode",    "LZWEncode",
    "RunLengthDecode", "RunLengthEncode", "CCITTFaxDecode", "CCITTFaxEncode", "DCTDecode",    "DCTEncode",
    "FlateDecode",     "FlateEncode",     "SubFileDecode",  "NullEncode",     "EncryptDecode"};

namespace {

// What a filter is made from. Its parameters are on the stack, from depth 1 down.
struct FilterRequest {
  // Borrowed: op_filter holds a reference for as long as the request exists.
  FFs* below;
  uint32_t mode;
  Ref<FFs> made = nullptr;  // stays null when the stream cannot be made
};

// A key that is absent leaves the value as it is. It must lie in the range afterwards, so a first value outside it
// makes the key required.
int read_integer(const PSObject& dictionary, std::string_view key, int32_t least, int32_t most, int32_t* value) {
  if (const PSObject* const entry = ps_dictfind(dictionary.dictionary(), key)) {
    if (psverify(kInteger, *entry)) return 1;
    *value = entry->integer();
  }
  // Also tested when the key is absent: make_dct_encoder starts Columns at 0 with a least of 1, so
  // a missing Columns is a typecheck.
  return (*value < least || *value > most) && fail(PSERR_TYPECHECK);
}

// For filters that take no parameters. A null stream still returns 0 here; op_filter is where it
// becomes an ioerror.
template <Ref<FFs> (*make)(FFs*, uint32_t)>
int make_plain(FilterRequest& request) {
  request.made = make(request.below, request.mode);
  return 0;
}

int make_lzw(FilterRequest& request) {
  // The hook must be there and return nonzero before an LZW filter is made, for reading and
  // writing alike.
  if (!psc->lzw_hook || !psc->lzw_hook(psc, &psc, 0, 0)) return fail(PSERR_UNDEFINED);
  return make_plain<FFSLZW_New>(request);
}

int make_run_length_decoder(FilterRequest& request) {
  request.made = FFSRLC_New(request.below, 0, request.mode);
  return 0;
}

int make_run_length_encoder(FilterRequest& request) {
  PSObject* record_size;
  // The record size lies right under the filter name, which puts the source at depth 2, as the
  // table says.
  if (psopget1(kInteger, &record_size, 1)) return 1;
  request.made = FFSRLC_New(request.below, record_size->integer(), request.mode);
  return 0;
}

int make_fax(FilterRequest& request) {
  PSObject* options;
  CcittParams params;
  // The chain stops at the first bad entry. Integers that the dictionary leaves out keep the
  // values of CcittParams, and these are range-checked too. Rows may be 0, Columns may not.
  if (psopget1(kDictionary, &options, 1) || read_flag(options->dictionary(), "Uncompressed", &params.uncompressed) ||
      read_integer(*options, "K", INT32_MIN, INT32_MAX, &params.k) ||
      read_flag(options->dictionary(), "EndOfLine", &params.end_of_line) ||
      read_flag(options->dictionary(), "EncodedByteAlign", &params.encoded_byte_align) ||
      read_integer(*options, "Columns", 1, INT32_MAX, &params.columns) ||
      read_integer(*options, "Rows", 0, INT32_MAX, &params.rows) ||
      read_flag(options->dictionary(), "EndOfBlock", &params.end_of_block) ||
      read_flag(options->dictionary(), "BlackIs1", &params.black_is_1)) {
    return 1;
  }
  request.made = FFSCCITT_New(request.below, params, request.mode);
  return 0;
}

int make_dct_decoder(FilterRequest& request) {
  // The optional dictionary is passed over; size and colors are given as 0.
  request.made = FFSJPEG_New(request.below, 0, 0, 0, request.mode);
  return 0;
}

int make_dct_encoder(FilterRequest& request) {
  constexpr int32_t kMostColors = 4;
  PSObject* options;
  // All three start below their least value of 1, which makes each key required.
  int32_t columns = 0, rows = 0, colors = 0;
  if (psopget1(kDictionary, &options, 1) || read_integer(*options, "Columns", 1, INT32_MAX, &columns) ||
      read_integer(*options, "Rows", 1, INT32_MAX, &rows) ||
      read_integer(*options, "Colors", 1, kMostColors, &colors)) {
    return 1;
  }
  request.made = FFSJPEG_New(request.below, columns, rows, colors, request.mode);
  return 0;
}

int make_subfile_decoder(FilterRequest& request) {
  PSObject *count, *end_string;
  // The count is at depth 2 and the string at depth 1, so the source comes at depth 3.
  if (psopget2(kInteger, kString, &count, &end_string, 2)) return 1;
  request.made = FFSSUB_New(request.below, count->integer(), end_string->bytes(), request.mode);
  return 0;
}

int make_null_encoder(FilterRequest& request) {
  request.made = FFSSUB_New(request.below, 0, {}, request.mode);
  return 0;
}

int make_decrypter(FilterRequest& request) {
  // The mode is not passed on; the table lists this kind for reading alone.
  request.made = FFSEEXEC_New(request.below);
  return 0;
}

struct FilterKind {
  int (*make)(FilterRequest&);
  uint32_t mode;
  int source_depth = 1;  // the operands above the source, the name included
  bool may_have_dictionary = false;
};

// In the order of ps_filts.
constexpr FilterKind kFilterKinds[kFilterKindCount] = {
    {make_plain<FFSHEX_New>, FFS_READ},
    {make_plain<FFSHEX_New>, FFS_WRITE},
    {make_plain<FFS85_New>, FFS_READ},
    {make_plain<FFS85_New>, FFS_WRITE},
    {make_lzw, FFS_READ},
    {make_lzw, FFS_WRITE},
    {make_run_length_decoder, FFS_READ},
    {make_run_length_encoder, FFS_WRITE, 2},
    {make_fax, FFS_READ, 2},
    {make_fax, FFS_WRITE, 2},
    {.make = make_dct_decoder, .mode = FFS_READ, .may_have_dictionary = true},
    {make_dct_encoder, FFS_WRITE, 2},
    {make_plain<FFSFLATE_New>, FFS_READ},
    {make_plain<FFSFLATE_New>, FFS_WRITE},
    {make_subfile_decoder, FFS_READ, 3},
    {make_null_encoder, FFS_WRITE},
    {make_decrypter, FFS_READ},
};

int source_depth(const FilterKind& kind) {
  const PsStack& operands = psc->opstack;
  // A dictionary adds one operand. For DCTDecode, `file dict name` gives 1 + 1 = 2 and `file name`
  // gives 1. The count is tested first so that top(1) exists.
  return kind.source_depth + (kind.may_have_dictionary && operands.count > 1 && operands.top(1).type == PSTYPE_DICT);
}

// LZW and Flate data are common, and the user should learn that they are what vek cannot take.
bool is_unavailable(const FilterKind& kind) { return kind.make == make_lzw || kind.make == make_plain<FFSFLATE_New>; }

void note_unavailable(std::string_view name, uint32_t mode) {
  note_error({mode == FFS_READ ? "vek does not read " : "vek does not write ", name, " data"});
}

// file|string parameter... name -> file
// A procedure is not taken as a source or target: a stream cannot run the document's code.
int op_filter() {
  PSObject* name;
  if (psopget1(kName, &name, 0)) return 1;
  const auto* const known = std::find(std::begin(ps_filts), std::end(ps_filts), name->text());
  if (known == std::end(ps_filts)) return fail(PSERR_UNDEFINED);
  // Subtracting the table's start gives the row: LZWDecode is at 4, and kFilterKinds[4] reads
  // through make_lzw.
  const FilterKind& kind = kFilterKinds[known - ps_filts];
  const int depth = source_depth(kind);
  Ref<FFs> below;
  if (fetch_filter_source(&below, depth)) return 1;
  FilterRequest request{below.get(), kind.mode};
  // A nonzero return means the maker has raised its own error; a null stream without one becomes
  // an ioerror. Either way the operands have not been popped.
  if (kind.make(request) || (!request.made && fail(PSERR_IOERROR))) {
    if (is_unavailable(kind)) note_unavailable(*known, kind.mode);
    return 1;
  }
  // Takes the source, the parameters and the name together: for SubFileDecode, depth 3 means four
  // operands.
  return replace_operands(depth + 1, ps_file(request.made.get()));
}

constexpr OperatorEntry kEntries[] = {{OP_FILTER, op_filter}};

}  // namespace

const OperatorFamily kFilterOperators = kEntries;
