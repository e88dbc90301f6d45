#include "interp/execute.h"

#include <algorithm>
#include <optional>
#include <ratio>

#include "base/scope_exit.h"
#include "interp/array.h"
#include "interp/dictionary.h"
#include "interp/token_reader.h"
#include "interp/vm.h"
#include "runtime/text.h"

int psdb_flag;
int psdb_nbrks;
int psdb_ndefs;

namespace {

// The results of psexec.
constexpr int kEnded = -1;
constexpr int kPaused = 0;
constexpr int kTokenRead = 0;
constexpr int kFailed = 1;

constexpr PSObject kSentinel = simple_object(PSTYPE_NULL, 0, PSATTR_RUNNING);

bool is_sentinel(const PSObject& entry) { return entry.type == PSTYPE_NULL && entry.is_running(); }

// The dictionary that `eexec` lent the decrypted text for systemdict goes back with its scope.
void give_back_room(uint16_t scope) {
  if (scope == kEexecScopeWithRoom) give_back_dictionary();
}

void end_eexec_scope(PSObject* eexec) {
  const uint16_t scope = std::exchange(eexec->length, kEexecScopeEnded);
  if (scope == kEexecScopeEnded) return;
  {
    const ScopedValue pending(psc->error_code, PSERR_NONE);
    psexop(OP_EEXEC, PSATTR_RUNNING);
  }
  give_back_room(scope);
}

void release_entry(PSObject* entry) {
  if (is_sentinel(*entry)) --psc->sentinel_count;
  if (entry->is_continuation(OP_EEXEC)) end_eexec_scope(entry);
  const FFs* const stream = entry->type == PSTYPE_FILE ? entry->stream() : nullptr;
  if (entry->type == PSTYPE_PATH || (stream && stream->borrowed_memory())) OBJ_Revoke(entry->handle());
}

// Replaces a mark and the operands above it by what was made of them.
void replace_marked(int count, const PSObject& made) {
  psc->opstack.count -= count;
  psc->opstack.top() = made;
}

int close_array(PSMarkKind opening, uint8_t attributes, PsError unmatched) {
  const int count = find_mark(opening);
  if (count < 0) return fail(unmatched);
  PSObject array;
  if (make_array(&array, psc->opstack.entries().last(count), attributes)) return 1;
  replace_marked(count, array);
  return 0;
}

int close_dictionary() {
  const int count = find_mark(PSMARK_MARK);
  if (count < 0) return fail(PSERR_UNMATCHEDMARK);
  if (count % 2 != 0) return fail(PSERR_RANGECHECK);
  const PSObject dictionary = psdcreat(count / 2);
  for (int depth = count - 1; depth > 0; depth -= 2) {
    if (psdadd(dictionary.dictionary(), psc->opstack.top(depth), psc->opstack.top(depth - 1))) return 1;
  }
  replace_marked(count, dictionary);
  return 0;
}

// A procedure that is being read lies on the operand stack, but may be as long as any array.
[[gnu::noinline]] int collect_beyond_limit(const PSObject& object) {
  PsStack& stack = psc->opstack;
  if (!stack.has_room(psc->proc_depth > 0 ? 1 - kProcedureReserve : 1)) return fail(PSERR_STACKOVERFLOW);
  stack.base[stack.count++] = object;
  return 0;
}

// Pushes data, which is most of what a procedure holds; hence the push within the limit is inline.
[[gnu::always_inline]] inline int push_or_collect(const PSObject& object) {
  PsStack& stack = psc->opstack;
  if (!stack.within_limit(1)) [[unlikely]]
    return collect_beyond_limit(object);
  stack.base[stack.count++] = object;
  return 0;
}

// A bracket read into a procedure is kept there executable, as a name would be, so that a copy of it that `aload` or
// `get` puts on the operand stack is data that no search for a mark stops at. Running it pushes a literal mark.
int execute_mark(const PSObject& mark) {
  const bool scanning = psc->proc_depth > 0;
  switch (mark.integer()) {
    case PSMARK_PROCBEGIN:
      if (push_or_collect(mark.without_attributes(PSATTR_EXEC))) return 1;
      ++psc->proc_depth;
      return 0;
    case PSMARK_PROCEND:
      if (!scanning) return fail(PSERR_SYNTAXERROR);
      if (close_array(PSMARK_PROCBEGIN, PSATTR_EXEC, PSERR_SYNTAXERROR)) return 1;
      --psc->proc_depth;
      return 0;
    case PSMARK_ARRAYEND:
      return scanning ? push_or_collect(mark.with_attributes(PSATTR_EXEC))
                      : close_array(PSMARK_MARK, 0, PSERR_UNMATCHEDMARK);
    case PSMARK_DICTEND: return scanning ? push_or_collect(mark.with_attributes(PSATTR_EXEC)) : close_dictionary();
    default:
      return push_or_collect(scanning ? mark.with_attributes(PSATTR_EXEC) : mark.without_attributes(PSATTR_EXEC));
  }
}

int execute_string(const PSObject& string) {
  if (!psc->exstack.has_room(1)) return fail(PSERR_EXECSTACKOVERFLOW);
  return psxpush(ps_file(open_string(string).get()).with_attributes(PSATTR_EXEC));
}

int execute_immediate_name(const PSObject& name) {
  const PSObject* const value = psdssrch(ps_name(name.text()));
  return value ? psxpush(value->with_attributes(name.attributes & PSATTR_EXEC)) : fail(PSERR_UNDEFINED);
}

PSObject as_array(PSObject sequence) {
  sequence.type = PSTYPE_ARRAY;
  return sequence;
}

// Everything but the commonest cases. What has to be looked at again goes back on the execution stack, so that a name
// that stands for itself costs time, which can be cancelled, and not machine stack.
[[gnu::noinline]] int execute_other(const PSObject& object) {
  const bool active = object.is_executable() && psc->proc_depth == 0;
  switch (object.type) {
    case PSTYPE_MARK: return execute_mark(object);
    case PSTYPE_ARRAY: return active ? start_procedure(object) : push_or_collect(object);
    case PSTYPE_NAME: return active ? psxpush(object) : push_or_collect(object);
    case PSTYPE_STRING: return active ? execute_string(object) : push_or_collect(object);
    case PSTYPE_FILE: return object.is_executable() ? psxpush(object) : push_or_collect(object);
    case PSTYPE_IMMNAME: return execute_immediate_name(object);
    case PSTYPE_BOSARRAY: return psxpush(as_array(object));
    case PSTYPE_VOID:
    case PSTYPE_PATH: return fail(PSERR_UNREGISTERED);
    default: return push_or_collect(object);
  }
}

// Runs what `bind` has put in the place of a name like `setgray`.
[[gnu::noinline]] int start_prolog_operator(int number) {
  const PSObject* const name = psdsrch(psc->opname_dict, ps_oper(number));
  const PSObject* const value = name ? psdsrch(system_dictionary(), *name) : nullptr;
  return value && value->is_procedure() ? start_procedure(*value) : 0;
}

// psexop, inline for the loop, which calls an operator for about every second object.
[[gnu::always_inline]] inline int call_operator(int number, int flags) {
  if (number < 0 || number >= kOperatorCount) return 0;
  const auto body = (flags & PSATTR_RUNNING ? interpreter_links.continuations : interpreter_links.bodies)[number];
  return body ? body() : start_prolog_operator(number);
}

// What executing an object did. After kOnlyPushed the execution stack and the error code are as they were, so the next
// element of a procedure follows without a look at them; after kAny, anything may have changed.
enum class Effect : bool { kAny, kOnlyPushed };

// One call of psexec. Its state survives a trap, after which run() is simply called again.
class Loop {
 public:
  explicit Loop(PsExecMode mode) : mode_(mode), sliced_(mode == PSEXEC_RUN && psc->time_slice != 0) {}

  int run() {
    while (!result_) {
      if (psc->error_code || lost_sentinel()) [[unlikely]] {
        handle_error();
      } else if (sliced_ && psc->slice_count++ >= psc->time_slice) {
        psc->slice_count = 0;
        result_ = kPaused;
      } else {
        step();
      }
    }
    return *result_;
  }

 private:
  bool lost_sentinel() const { return psc->sentinel_count < sentinel_count_; }

  // Whether the entry that was on top at this height of the execution stack is to go on with its next object.
  bool undisturbed(int height) const { return psc->exstack.count == height && !psc->error_code; }

  void step() {
    PsStack& stack = psc->exstack;
    if (stack.count == 0) {
      result_ = kEnded;
      return;
    }
    poll_work();
    // A procedure that has just been started is looked at in place: its entry was written field by field a moment
    // ago, and reading it back whole would have to wait for those stores to reach the cache.
    const PSObject& entry = stack.top();
    if (entry.type == PSTYPE_ARRAY && entry.is_running()) return step_procedure();
    if (entry.type == PSTYPE_FILE && entry.is_executable()) return step_file();
    const PSObject top = entry;
    --stack.count;
    if (!top.is_running()) {
      execute(top);
      return;
    }
    if (top.type == PSTYPE_OPERATOR) return resume(top);
    --psc->sentinel_count;
    result_ = kEnded;
  }

  void resume(const PSObject& waiting) {
    keep_offender(ps_oper(waiting.integer()));
    if (waiting.integer() != OP_EEXEC) {
      psexop(waiting.integer(), PSATTR_RUNNING);
    } else if (waiting.length != kEexecScopeEnded) {
      psexop(OP_EEXEC, PSATTR_RUNNING);
      give_back_room(waiting.length);
    }
  }

  void step_procedure() {
    const int height = psc->exstack.count;
    PSObject& index = psc->exstack.top(1);
    const std::span<const PSObject> elements = psc->exstack.top().elements();
    const size_t first = index.integer();
    // Under a time slice each object is a turn, and so is the end of the procedure.
    const size_t stop = sliced_ ? std::min(first + 1, elements.size()) : elements.size();
    size_t next = first;
    while (next < stop) {
      poll_work();
      const PSObject& element = elements[next];
      index.value = ++next;
      if (execute_element(element) == Effect::kAny && !undisturbed(height)) return;
    }
    if (next < elements.size() || (sliced_ && next > first)) return;
    psdbacls(psc->exstack.top());
    psc->exstack.count -= 2;
  }

  void step_file() {
    const int height = psc->exstack.count;
    const PSObject file = psc->exstack.top();
    if (!file.stream()) return drop_closed_file(file);
    do {
      poll_work();
      keep_offender(file);
      PSObject token;
      const int outcome = vekparse(&token);
      if (outcome < 0) return end_file(file);
      if (outcome == 0) take_token(token);
    } while (undisturbed(height) && !sliced_ && !result_);
  }

  // Nothing can be read from a closed file ever again, so it leaves the execution stack before its error is handled:
  // the handler would find it as the current file, and whatever the handler left to run would meet it again.
  void drop_closed_file(const PSObject& file) {
    --psc->exstack.count;
    keep_offender(file);
    fail(PSERR_IOERROR);
  }

  void take_token(const PSObject& token) {
    const bool whole = mode_ == PSEXEC_TOKEN && psc->proc_depth == 0 && !token.is_mark(PSMARK_PROCBEGIN);
    if (std::exchange(psc->push_literal, 0) || whole) {
      push(token.type == PSTYPE_BOSARRAY ? as_array(token) : token);
    } else {
      execute(token);
    }
    if (mode_ == PSEXEC_TOKEN && psc->proc_depth == 0 && !psc->error_code) result_ = kTokenRead;
  }

  void end_file(const PSObject& file) {
    --psc->exstack.count;
    if (mode_ != PSEXEC_TOKEN) OBJ_Revoke(file.handle());
    if (psc->proc_depth > 0) {
      fail(PSERR_SYNTAXERROR);  // otherwise the open brace would swallow whatever called this file
    } else if (mode_ == PSEXEC_TOKEN) {
      result_ = kEnded;
    }
  }

  // The only writer of the object that an error names: each object that does more than go on the operand stack comes
  // here first. The kept copy is what is executed, since the original may lie where executing it changes.
  [[gnu::always_inline]] const PSObject& keep_offender(const PSObject& object) {
    offender_ = object;
    return offender_;
  }

  Effect push(const PSObject& object) {
    if (!push_or_collect(object)) [[likely]]
      return Effect::kOnlyPushed;
    keep_offender(object);  // it is the object that found the stack full
    return Effect::kAny;
  }

  // An element of a running procedure, where a procedure is data. Operators and names, the commonest elements, are
  // told apart first.
  [[gnu::always_inline]] Effect execute_element(const PSObject& element) {
    if (element.type == PSTYPE_OPERATOR) return execute_operator(element);
    if (element.type == PSTYPE_NAME) return execute_name(element);
    return element.type == PSTYPE_ARRAY ? push(element) : execute_value(element);
  }

  [[gnu::always_inline]] Effect execute(const PSObject& object) {
    return object.type == PSTYPE_NAME ? execute_name(object) : execute_value(object);
  }

  // A variable costs a cached lookup; the search of the dictionary stack is kept out of the loop.
  [[gnu::always_inline]] Effect execute_name(const PSObject& name) {
    if (!name.is_executable() || psc->proc_depth > 0) return push(name);
    if (psdb_nbrks) psdbbrk(name, false);
    const PSObject* const value = cached_lookup(name);
    if (!value) [[unlikely]]
      return execute_searched(name);
    if (value->is_procedure()) psdbaopn(name, *value);
    return execute_value(*value);
  }

  [[gnu::noinline]] Effect execute_searched(const PSObject& name) {
    const PSObject* const value = search_dictionary_stack(name);
    if (!value) {
      keep_offender(name);
      fail(PSERR_UNDEFINED);
      return Effect::kAny;
    }
    if (value->is_procedure()) psdbaopn(name, *value);
    return execute_value(*value);
  }

  [[gnu::always_inline]] Effect execute_value(const PSObject& object) {
    if (object.is_number()) return push(object);
    if (object.type == PSTYPE_OPERATOR) return execute_operator(object);
    execute_other(keep_offender(object));
    return Effect::kAny;
  }

  [[gnu::always_inline]] Effect execute_operator(const PSObject& object) {
    const PSObject& kept = keep_offender(object);
    if (object.is_executable() && psc->proc_depth == 0) {
      call_operator(object.integer(), 0);
    } else {
      execute_other(kept);
    }
    return Effect::kAny;
  }

  [[gnu::cold]] void handle_error() {
    if (poll_state.cancelled) cut_execution_stack(0);
    if (lost_sentinel() || (poll_state.cancelled && mode_ != PSEXEC_RUN)) {
      fail(PSERR_UNWINDING);
      result_ = kFailed;
    } else if (psc->error_code == PSERR_UNWINDING || poll_state.cancelled) {
      psc->error_code = PSERR_NONE;
    } else if (mode_ == PSEXEC_RUN || (mode_ == PSEXEC_NESTED && can_catch_error())) {
      call_error_handler();
    } else {
      result_ = kFailed;
    }
  }

  // An error leaves a nested run unless the run has a `stopped` of its own.
  static bool can_catch_error() {
    const auto is_boundary = [](const PSObject& entry) {
      return is_sentinel(entry) || entry.is_continuation(OP_STOPPED);
    };
    return psc->error_code != PSERR_VMERROR && !is_sentinel(*find_executing(is_boundary));
  }

  void call_error_handler() {
    psexec_endeexec();
    // What a procedure that is being read has collected beyond the limit. Nothing else of the document's lies there,
    // and what the interpreter's own code has there, it still needs.
    if (psc->proc_depth > 0) psc->opstack.count = std::min(psc->opstack.count, psc->opstack.limit);
    give_reserves();
    psc->proc_depth = 0;
    const PsError error = std::exchange(psc->error_code, PSERR_NONE);
    store_cut(psc->handled_note, std::string_view(psc->pending_note));
    psc->pending_note[0] = '\0';
    const char* const name = err_nams[error - 1];
    if (error == PSERR_VMERROR) return give_up(PSFATAL_VMERROR, name);
    const PSObject* const handler = find_handler(name);
    const OwnRoom handling;
    if (!handler || pspush(offender_)) return give_up(PSFATAL_ERRORDICT, name);
    if (psc->error_trap && psdebug()) return cut_execution_stack(0);
    if (psxpush(*handler)) give_up(PSFATAL_ERRORDICT, name);
  }

  static const PSObject* find_handler(const char* name) {
    const PSObject* const errordict = ps_dictfind(system_dictionary(), "errordict");
    return errordict && errordict->type == PSTYPE_DICT ? ps_dictfind(errordict->dictionary(), name) : nullptr;
  }

  void give_up(PsFatal code, const char* error_name) {
    psc->error_code = PSERR_NONE;
    // A handler that fails in its turn does not hide the error that it was called for.
    if (!psc->error_name[0]) record_error(error_name, offender_, psc->handled_note);
    cut_execution_stack(0);
    pserror(code);
  }

  const PsExecMode mode_;
  const bool sliced_;
  const int sentinel_count_ = psc->sentinel_count;
  PSObject offender_;
  std::optional<int> result_;
};

// Where the loop lies within lines of 128 bytes decides how well the processor predicts its dispatch: placements
// 16 or 64 bytes away from this one took a tenth more time on arithmetic. So its start is pinned 112 bytes into a
// line, by padding that lies before it and is never run, rather than left where the code linked before it ends.
[[gnu::aligned(128), gnu::patchable_function_entry(112, 112)]] int run_loop(PsExecMode mode) {
  const HeldHandler handler(psexec_trapmap);
  if (!handler.held()) {
    if (mode != PSEXEC_RUN) return fail(PSERR_LIMITCHECK);
    pserror(PSFATAL_ERRORDICT);
    return kEnded;
  }
  psc->error_code = PSERR_NONE;
  Loop loop(mode);
  int result;
  while (handler.run([&] { result = loop.run(); })) continue;
  return result;
}

int run_top_level() {
  psc->user_stamp = pstime();
  const int result = run_loop(PSEXEC_RUN);
  psclock(PsClock::kUserTime);
  return result;
}

int run_nested() {
  const ScopedValue pinned(psc->pinned_stamp, psc->last_stamp);
  const ScopedValue braces(psc->proc_depth, 0);
  const int own_sentinel = ++psc->sentinel_count;
  const int result = run_loop(PSEXEC_NESTED);
  if (psc->sentinel_count == own_sentinel) {
    cut_execution_stack(static_cast<int>(find_executing(is_sentinel) - psc->exstack.base));
  }
  return result;
}

int run_for_token() {
  const ScopedValue braces(psc->proc_depth, 0);
  const int height = psc->exstack.count - 1;
  const int result = run_loop(PSEXEC_TOKEN);
  psc->exstack.count = std::min(psc->exstack.count, height);
  return result;
}

}  // namespace

int psexec(PsExecMode mode) {
  return mode == PSEXEC_RUN ? run_top_level() : mode == PSEXEC_NESTED ? run_nested() : run_for_token();
}

int psrunproc(const PSObject& procedure) {
  const OwnRoom own;
  if (!psc->exstack.has_room(2)) return fail(PSERR_EXECSTACKOVERFLOW);
  const PSObject copy = procedure;  // it may be a popped entry of the execution stack
  ++psc->nested_runs;
  psxpush(kSentinel);
  psxpush(copy);
  const CalledBack called;
  return psexec(PSEXEC_NESTED) > 0 || psc->error_code;
}

int psexop(int number, int flags) { return call_operator(number, flags); }

void cut_execution_stack(int count) {
  for (PsStack& stack = psc->exstack; stack.count > count; --stack.count) release_entry(&stack.top());
}

int psexec_trapmap(ErrInfo* info) {
  switch (info->code) {
    case ERR_NOMEMORY:
    case ERR_BADSIZE: return fail(PSERR_VMERROR);
    case ERR_BADDATA: return fail(PSERR_IOERROR);
    case ERR_CANCELLED: return fail(PSERR_UNWINDING);
    default: return fail(PSERR_UNDEFINED);
  }
}

void psexec_endeexec() {
  // An error that is caught within the encrypted section does not end it.
  PSObject* const scope = find_executing(
      [](const PSObject& entry) { return entry.is_continuation(OP_EEXEC) || entry.is_continuation(OP_STOPPED); });
  if (scope && scope->is_continuation(OP_EEXEC)) end_eexec_scope(scope);
}

void psclock(PsClock which) {
  const bool user = which == PsClock::kUserTime;
  const PsTime now = pstime();
  const PsTime then = std::exchange(user ? psc->user_stamp : psc->real_stamp, now);
  const uint32_t elapsed = (now.seconds - then.seconds) * std::milli::den + now.milliseconds - then.milliseconds;
  (user ? psc->user_time : psc->real_time) += static_cast<int32_t>(elapsed);
}

int psdebug() { return 0; }

void psdbbrk(const PSObject&, bool) {}
