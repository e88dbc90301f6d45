// Operators that open, run, position and close files, and that act on their names. Which names a document may use is
// decided in interp/file_support.h.

#include "interp/dictionary.h"
#include "interp/vm.h"
#include "operators/file_operands.h"
#include "operators/frames.h"
#include "operators/operator_table.h"
#include "operators/results.h"
#include "runtime/numeric.h"
#include "streams/file_stream.h"
#include "streams/filters/text_filters.h"
#include "streams/ps_input.h"

namespace {

// The view owns no characters, so callers drop the string operand only after their last use of the
// name. A name of exactly `longest` characters still passes.
int fetch_file_name(std::string_view* name, int depth, size_t longest = kMaxFileName) {
  PSObject* string;
  if (psopget1(kString, &string, depth)) return 1;
  *name = string->text();
  return name->size() > longest ? fail(PSERR_LIMITCHECK) : 0;
}

PSObject executable_file(const Ref<FFs>& stream) { return ps_file(stream.get()).with_attributes(PSATTR_EXEC); }

// Returns a pointer into the execution stack itself, which is why op_closefile can hand it to
// stop_executing; null when no file is being executed.
PSObject* find_current_file() {
  return find_executing([](const PSObject& entry) { return entry.type == PSTYPE_FILE; });
}

// name access -> file
int op_file() {
  PSObject *access, file;
  std::string_view name;
  if (psopget1(kString, &access, 0) || fetch_file_name(&name, 1, kMaxLongFileName)) return 1;
  return psf_openfile(&file, name, access->text()) || replace_operands(2, file);
}

// name ->
int op_run() {
  std::string_view name;
  if (fetch_file_name(&name, 0)) return 1;
  // Checked before the file is opened, so a full stack leaves making_prolog and line_count as they
  // were.
  if (!psc->exstack.has_room(1)) return fail(PSERR_EXECSTACKOVERFLOW);
  const Ref<FFs> file = open_document_file(name, FFS_READ);
  if (!file) return 1;
  // With a page index, the input file gets page_selected + 1, so a selection of 0 is passed as
  // page 1. Files with another name get 0.
  const int page = psc->page_index && name == psc->input_name ? psc->page_selected + 1 : 0;
  const Ref<FFs> program = postscript_of(file, page, psc->page_index);
  if (!program) return fail(PSERR_UNDEFINEDFILENAME);
  // A file that is not built in ends the making of the prolog, and so does the input file even
  // when its name counts as built in.
  if (name == psc->input_name || !is_builtin_name(name)) psc->making_prolog = 0;
  psc->line_count = 0;
  return psxpush(executable_file(program)) || psopdec(1);
}

// file|string -> ; runs the decrypted text with systemdict current
int op_eexec() {
  Ref<FFs> source;
  if (fetch_filter_source(&source, 0)) return 1;
  const OwnRoom scope;  // systemdict and the frame are the interpreter's
  // Room for the continuation and the file, and then for one dictionary, is checked before the
  // filter is made, so that the pushes do not run out halfway.
  if (!psc->exstack.has_room(2)) return fail(PSERR_EXECSTACKOVERFLOW);
  if (!psc->dictstack.has_room(1)) return fail(PSERR_DICTSTACKOVERFLOW);
  const Ref<FFs> decrypted = FFSEEXEC_New(source.get());
  if (!decrypted) return fail(PSERR_INVALIDACCESS);
  // The file lies above the continuation and so is executed first; when it is used up, the
  // continuation comes to the top and finish_eexec runs.
  if (count_as_open_file(*decrypted) || push_frame({continuation(OP_EEXEC), executable_file(decrypted)})) return 1;
  if (psdpush(psc->dictstack.base[0])) return 1;
  if (lend_dictionary()) psc->exstack.top(1).length = kEexecScopeWithRoom;
  return psopdec(1);
}

// Takes the systemdict that op_eexec pushed off the dictionary stack again.
int finish_eexec() { return psexop(OP_END); }

// -> file
int op_currentfile() {
  const PSObject* const current = find_current_file();
  return pspush(current ? current->without_attributes(PSATTR_EXEC) : ps_file(psc->std_in));
}

// Takes an entry out of the middle of the execution stack.
void stop_executing(PSObject* entry) {
  PsStack& stack = psc->exstack;
  std::copy(entry + 1, stack.base + stack.count, entry);
  --stack.count;
}

// file ->
int op_closefile() {
  PSObject* file;
  if (psopget1(kFile, &file, 0)) return 1;
  // This reference keeps the stream alive after its handle has been revoked, so that finish can
  // still be called on it.
  const Ref<FFs> stream = Ref<FFs>::share(file->stream());
  // Closing a file that is already closed just pops it.
  if (!stream) return psopdec(1);
  PSObject* const current = find_current_file();
  // The file being executed must also leave the execution stack, even from beneath other entries,
  // or the interpreter would come back to a closed file.
  if (current && current->handle() == file->handle()) stop_executing(current);
  OBJ_Revoke(file->handle());
  psopdec(1);
  // While something else still holds the stream, finish is left out. A failing finish is reported
  // after the handle is revoked and the operand popped, so the file is closed either way.
  return stream.is_shared() || stream->finish() ? 0 : fail(PSERR_IOERROR);
}

// file -> whether it is open
// name -> pages bytes referenced created true, or false
int op_status() {
  PSObject* operand;
  std::string_view name;
  if (psopget1(kFile | kString, &operand, 0)) return 1;
  // Asks about the handle and not the stream, so a closed file gives false and no ioerror.
  if (operand->type == PSTYPE_FILE) return replace_operands(1, ps_bool(OBJ_IsValid(operand->handle())));
  if (fetch_file_name(&name, 0)) return 1;
  const std::optional<int64_t> length = document_file_length(name);
  if (!length) return replace_operands(1, ps_bool(false));
  const PSObject size = ps_int(saturate<int32_t>(*length));
  return replace_operands(1, {size, size, ps_int(0), ps_int(0), ps_bool(true)});
}

// name ->
int op_deletefile() {
  std::string_view name;
  return fetch_file_name(&name, 0) || psfdelete(name) || psopdec(1);
}

// old_name new_name ->
int op_renamefile() {
  std::string_view old_name, new_name;
  return fetch_file_name(&new_name, 0) || fetch_file_name(&old_name, 1) || psfrename(old_name, new_name) || psopdec(2);
}

// file -> count, or -1 when that cannot be told
int op_bytesavailable() {
  FFs* stream;
  if (fetch_stream(&stream, 0)) return 1;
  // At position 14 of a stream of 10 bytes the difference is -4, which the max below turns into
  // -1.
  const int64_t count = stream->ffsIsSeekable() ? stream->ffsLength() - stream->ffsTell() : -1;
  return replace_operands(1, ps_int(saturate<int32_t>(std::max<int64_t>(count, -1))));
}

int fetch_seekable(FFs** stream, int depth) {
  return fetch_stream(stream, depth) || (!(*stream)->ffsIsSeekable() && fail(PSERR_IOERROR));
}

// file -> position
int op_fileposition() {
  FFs* stream;
  return fetch_seekable(&stream, 0) || replace_operands(1, ps_int(saturate<int32_t>(stream->ffsTell())));
}

// file position ->
int op_setfileposition() {
  PSObject *file, *position;
  FFs* stream;
  if (psopget2(kFile, kInteger, &file, &position, 1)) return 1;
  if (position->integer() < 0) return fail(PSERR_RANGECHECK);
  if (fetch_seekable(&stream, 1)) return 1;
  stream->ffsSeek(position->integer(), FFS_SEEK_SET);
  return psopdec(2);
}

// file ->
int op_resetfile() {
  FFs* stream;
  if (fetch_stream(&stream, 0)) return 1;
  stream->ffsReset();
  return psopdec(1);
}

// file ->
int op_flushfile() {
  FFs* stream;
  if (fetch_stream(&stream, 0)) return 1;
  stream->ffsFlush();
  return psopdec(1);
}

// The second function in the eexec row is the one its continuation calls.
constexpr OperatorEntry kEntries[] = {
    {OP_FILE, op_file},
    {OP_RUN, op_run},
    {OP_EEXEC, op_eexec, finish_eexec},
    {OP_CURRENTFILE, op_currentfile},
    {OP_CLOSEFILE, op_closefile},
    {OP_STATUS, op_status},
    {OP_DELETEFILE, op_deletefile},
    {OP_RENAMEFILE, op_renamefile},
    {OP_BYTESAVAILABLE, op_bytesavailable},
    {OP_FILEPOSITION, op_fileposition},
    {OP_SETFILEPOSITION, op_setfileposition},
    {OP_RESETFILE, op_resetfile},
    {OP_FLUSHFILE, op_flushfile},
};

}  // namespace

const OperatorFamily kFileOperators = kEntries;
