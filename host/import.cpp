#include "host/import.h"

#include <vek/writer.h>

#include <algorithm>

#include "host/cancellation.h"
#include "host/progress_bar.h"
#include "runtime/guard.h"
#include "runtime/text.h"

namespace {

constexpr size_t kLongestQuotedText = 100;

std::string quoted_text(intptr_t word) {
  return std::string(text_or_empty(reinterpret_cast<const char*>(word)).substr(0, kLongestQuotedText));
}

std::string describe_bad_input(const intptr_t* arguments) {
  const std::string error = arguments ? quoted_text(arguments[0]) : "";
  if (error.empty()) return "the document is empty or cannot be read";
  const std::string command = quoted_text(arguments[1]), note = quoted_text(arguments[2]);
  return "PostScript error " + error + (command.empty() ? "" : " in " + command) + (note.empty() ? "" : ": " + note);
}

std::string describe(int code, const intptr_t* arguments = nullptr) {
  switch (code) {
    case VEK_ERROR_NO_INPUT:
    case VEK_ERROR_BAD_INPUT: return describe_bad_input(arguments);
    case VEK_ERROR_INTERPRETER: return "the interpreter could not go on";
    case VEK_ERROR_NO_RESOURCES: return "out of memory, or the picture writer is missing";
    case VEK_ERROR_OUTPUT_OPEN: return "cannot create the output";
    case VEK_ERROR_OUTPUT_WRITE: return "cannot write the output";
    default: return "the import failed with code " + std::to_string(code);
  }
}

// Hears the filter and the writer. Of all that goes wrong the first is kept, as the rest follows from it.
class Listener {
 public:
  Listener(const Input& input, const ImportPlan& plan, const std::string& output)
      : input_(input), plan_(plan), output_(output), missing_pages_(plan.required_pages) {}

  static int on_status(void* data, int kind, int code, int first, int, int, intptr_t* arguments) {
    Listener& self = *static_cast<Listener*>(data);
    if (kind == VEK_STATUS_ERROR) {
      self.note([&] { return self.import_failure(code, arguments); });
      return 0;
    }
    if (kind == VEK_STATUS_PROGRESS && code == 0) self.progress_.show(first);
    if (kind == VEK_STATUS_MESSAGE && code == VEK_MESSAGE_PAGE_NOT_SHOWN && arguments) {
      self.page_not_shown_ = arguments[0];
    }
    return is_cancelled();
  }

  static int may_write(void* data, const char* path) {
    Listener& self = *static_cast<Listener*>(data);
    if (self.plan_.held && self.pictures_begun_++ > 0) {
      self.note([&] { return output_takes_one_page(self.output_); });
      return 0;
    }
    if (self.plan_.discarded || !self.input_.is_same_file(path)) return 1;
    self.note([&] { return Failure{Exit::kBadUsage, std::string(path) + ": the output would overwrite the input"}; });
    return 0;
  }

  static void on_picture(void* data, int32_t page, const char* path, int error) {
    Listener& self = *static_cast<Listener*>(data);
    self.missing_pages_.erase(static_cast<uint32_t>(page));
    if (!error) {
      self.last_page_ = page;
      self.note_given(page);
    }
    if (error) self.note([&] { return system_failure(std::string(path) + ": cannot write", error); });
  }

  // Like a file, a picture that was finished stays even when the import fails later; a second page is refused.
  bool has_picture_to_send() const { return last_page_ > 0 && pictures_begun_ == 1; }

  void throw_unless_complete(int result) const {
    if (result == VEK_ERROR_CANCELLED || is_cancelled()) throw cancellation_of(input_.title());
    if (result != VEK_OK) throw failure_.value_or(import_failure(result, nullptr));
    if (missing_pages_.empty()) return;
    // A page beyond the declared ones has been refused before the import.
    const uint32_t page = *missing_pages_.begin();
    if (!plan_.comments.declared)
      throw Failure{Exit::kBadUsage, input_.title() + ": there is no page " + std::to_string(page)};
    throw Failure{Exit::kBadUsage, ends_before(page)};
  }

  // Where the comments promise more than came: fewer pages, or a last page that is never shown nor closed by them.
  std::optional<std::string> shortfall() const {
    const std::optional<uint32_t> declared = plan_.comments.declared;
    if (!declared) return std::nullopt;
    if (const std::optional<uint32_t> page = first_page_not_given()) return ends_before(*page);
    if (page_not_shown_ > 0 && plan_.comments.ends_open) {
      return input_.title() + ": the document ends inside page " + std::to_string(page_not_shown_) +
             ", which may be incomplete";
    }
    return std::nullopt;
  }

 private:
  Failure import_failure(int code, const intptr_t* arguments) const {
    return {Exit::kFailed,
            input_.title() + ": " + describe(code, arguments) + (code == VEK_ERROR_BAD_INPUT ? hint(arguments) : "")};
  }

  std::string hint(const intptr_t* arguments) const {
    // The page that the error cut short is written as far as it got. Pictures that are not kept go unmentioned.
    if (last_page_ > 0 && !plan_.discarded) {
      return " (the pictures up to page " + std::to_string(last_page_) + " were written, the last perhaps incomplete)";
    }
    // The filter's own note says better what the input is.
    if (input_.looks_foreign() && !(arguments && !quoted_text(arguments[2]).empty()))
      return " (this does not look like a PostScript file)";
    // A document that ran into an error before its first picture leaves nothing, which the user has to know.
    return arguments && !quoted_text(arguments[0]).empty() ? " (no picture was written)" : "";
  }

  std::string ends_before(uint32_t page) const {
    return input_.title() + ": the document ends before page " + std::to_string(page) +
           ", though its comments declare " + pages_of(plan_.comments.declared.value_or(0));
  }

  // Of the declared pages that were wanted, the first that did not come.
  std::optional<uint32_t> first_page_not_given() const {
    const std::optional<uint32_t> declared = plan_.comments.declared;
    if (!declared) return std::nullopt;
    if (!plan_.pages.empty()) {
      const auto missing = std::ranges::find_if(plan_.pages, [&](uint32_t page) { return !given_.contains(page); });
      return missing != plan_.pages.end() && *missing <= *declared ? std::make_optional(*missing) : std::nullopt;
    }
    uint32_t expected = 1;
    for (auto page = given_.begin(); page != given_.end() && *page == expected; ++page) ++expected;
    return expected <= *declared ? std::make_optional(expected) : std::nullopt;
  }

  // Only the declared pages tell of a shortfall, so only they are kept.
  void note_given(int32_t page) {
    const std::optional<uint32_t> declared = plan_.comments.declared;
    if (page < 1 || !declared || static_cast<uint32_t>(page) > *declared) return;
    memory_guard(false, [&] { return given_.insert(static_cast<uint32_t>(page)).second; });
  }

  // No exception may go back into the filter.
  template <typename Make>
  void note(Make make_failure) {
    if (!failure_) failure_ = memory_guard(std::optional<Failure>(), make_failure);
  }

  const Input& input_;
  const ImportPlan& plan_;
  const std::string& output_;
  std::set<uint32_t> missing_pages_;
  std::set<uint32_t> given_;
  int pictures_begun_ = 0;
  int32_t last_page_ = 0;
  intptr_t page_not_shown_ = 0;
  std::optional<Failure> failure_;
  ProgressBar progress_;
};

}  // namespace

std::string pages_of(uint32_t count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

std::optional<std::string> import_document(FilterSetup& filter, const Input& input, const Request& request,
                                           const ImportPlan& plan) {
  const bool holds = plan.held || plan.discarded;
  const std::optional<HeldPicture> held = holds ? std::make_optional<HeldPicture>() : std::nullopt;
  Listener listener(input, plan, request.output);
  HostStatus status{};
  status.data = &listener;
  status.callback = Listener::on_status;

  const bool named_after_input = request.output.empty();
  const std::string name = held ? held->path() : named_after_input ? input.default_output_name() : request.output;
  const TobzOutput output{name.c_str(), named_after_input || held, &listener, Listener::may_write,
                          Listener::on_picture};
  const int result = filter.import(input, status, reinterpret_cast<intptr_t>(&output));
  if (plan.held && listener.has_picture_to_send() && !is_cancelled()) held->send(request.output, input.title());
  listener.throw_unless_complete(result);
  return listener.shortfall();
}
