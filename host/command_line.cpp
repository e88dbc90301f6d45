/*
 * Turns the argument list into a Request, or throws a usage Failure that says in one line what is
 * wrong. CLI11 sorts the arguments into plain strings and answers --help and --version; the checks
 * around it read both the raw arguments and the parsed app, so that common mistakes get a message
 * of their own. The order matters: values on flags are refused before the parse, the form of the
 * options is checked after it, and only then are pages, box mode and timeout converted. Page
 * ranges stay unexpanded until resolve is called, when the number of pages may be known.
 */
#include "host/command_line.h"

#include <vek/setup.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "host/failure.h"

namespace {

constexpr char kFooter[] =
    "Exit status: 0 success, 1 the import failed, 2 bad usage, 3 cancelled.\n"
    "Pages that were finished before a failure are kept.";

constexpr std::string_view kBlanks = " \t";

// Text of blanks alone comes out empty: the first search finds nothing, so min removes the whole
// text, and the second gives npos, which plus 1 is 0.
std::string_view trimmed(std::string_view text) {
  text.remove_prefix(std::min(text.size(), text.find_first_not_of(kBlanks)));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

// A page of a range, which the message names whole: in "-1" the first page is missing, not "".
uint32_t parse_page(std::string_view text, std::string_view range) {
  uint32_t page = 0;
  const char* const end = text.data() + text.size();
  // No error code is looked at, because page keeps its 0 when the text is empty or the number
  // overflows, and 0 is refused. Comparing the end refuses trailing characters, as in "3x" or the
  // "5-7" of "3-5-7".
  if (std::from_chars(text.data(), end, page).ptr != end || page < 1 || page > kLastPage) {
    const std::string what = text.size() == range.size() ? "a page" : "a range of pages";
    throw bad_usage("--pages: \"" + std::string(range) + "\" is not " + what + " from 1 to " +
                    std::to_string(kLastPage));
  }
  return page;
}

// "3", "3-5" or "3-", with blanks around each.
PageSelection parse_pages(std::string_view list) {
  PageSelection selection;
  // The bound is <= so that an empty last item is still read and refused. For "1," the first item
  // moves start to 2, which equals the size, and the empty item after the comma fails in
  // parse_page; an empty list fails in the same way.
  for (size_t start = 0; start <= list.size();) {
    const std::string_view item = list.substr(start, list.find(',', start) - start);
    start += item.size() + 1;
    const std::string_view range = trimmed(item);
    const size_t dash = range.find('-');
    const uint32_t first = parse_page(range.substr(0, dash), range);
    // Without a dash, substr above took the whole item. Single pages and ranges are kept apart
    // because resolve cuts only ranges to the document's length.
    if (dash == range.npos) {
      selection.pages.insert(first);
      continue;
    }
    const bool is_open = dash + 1 == range.size() && dash > 0;
    const uint32_t last = is_open ? kLastPage : parse_page(range.substr(dash + 1), range);
    if (first > last) throw bad_usage("--pages: the range " + std::string(range) + " runs backwards");
    selection.ranges.push_back({first, last});
  }
  return selection;
}

uint16_t parse_box_mode(const std::string& name) {
  if (name == "comment") return VEK_BOX_FROM_COMMENT;
  if (name == "auto") return VEK_BOX_COMPUTE_IF_MISSING;
  if (name == "always") return VEK_BOX_COMPUTE_ALWAYS;
  throw bad_usage("--bbox: \"" + name + "\" is not comment, auto or always");
}

double parse_timeout(const std::string& text) {
  double seconds = 0;
  const char* const end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, seconds);
  if (read.ptr != end || read.ec != std::errc() || text.empty()) {
    throw bad_usage("--timeout: \"" + text + "\" is not a number of seconds");
  }
  // Written as a negation so that "nan", which from_chars reads, is refused too. A 0 must not
  // pass, as watch_for_cancellation takes it for no limit.
  if (!(seconds > 0)) throw bad_usage("--timeout: the time must be more than 0");
  return seconds;
}

// The values as the user typed them; they are checked once the options are known to be well formed.
struct Given {
  std::string input, output, pages, box_mode, profile, timeout;
  bool list_pages = false, device_fonts = false;
};

// Each option that takes a value, and its value's name for --help.
struct ValuedOption {
  const char* names;
  std::string Given::*value;
  const char* help;
  const char* value_name;
};

// The parser's options and the search for missing values both come from this table. Names are
// split at the comma alone, so they must have no blanks between them. A new entry also needs its
// value carried over in request_of.
const ValuedOption kValuedOptions[] = {
    {"-o,--output", &Given::output,
     "Where to write; %d is the page number. Without it, pictures after\n"
     "the first get -PAGE. - writes one page to standard output, and a\n"
     "device or a pipe takes one page too.\n"
     "Default: the input's name with .svg, here (stdin.svg for -)",
     "OUT.svg"},
    {"--pages", &Given::pages,
     "Import only these pages. A page that is named alone must exist;\n"
     "a range, also an open one such as 3-, takes the pages that do",
     "1,3-5"},
    {"--bbox", &Given::box_mode,
     "Take the size from the %%BoundingBox comment, measure the drawing\n"
     "when that is missing (the default), or always measure it",
     "comment|auto|always"},
    {"--profile", &Given::profile, "An INI file with options and a font map; documents cannot read its folder", "FILE"},
    {"--timeout", &Given::timeout, "Cancel an import that takes longer", "SECONDS"},
};

// The next of a list of names such as "-o,--output".
std::string_view next_name(std::string_view& names) {
  const std::string_view name = names.substr(0, names.find(','));
  names.remove_prefix(std::min(names.size(), name.size() + 1));
  return name;
}

// The options without a value. A flag added in read_command_line belongs here too, or
// refuse_flag_values would let "=no" through and a valued option before it would not be seen to
// lack its value.
constexpr std::string_view kOtherOptions[] = {"--list-pages", "--device-fonts", "--version", "-h", "--help"};

bool is_option_name(std::string_view argument) {
  if (std::ranges::find(kOtherOptions, argument) != std::end(kOtherOptions)) return true;
  return std::ranges::any_of(kValuedOptions, [&](const ValuedOption& option) {
    std::string_view names = option.names;
    for (std::string_view name = next_name(names); !name.empty(); name = next_name(names)) {
      if (argument == name) return true;
    }
    return false;
  });
}

// The first option that takes a value and is followed by nothing, or by another option, or that is given an empty one.
std::string option_without_value(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;  // what follows is the input
    if (argument.ends_with('=') && is_option_name(argument.substr(0, argument.size() - 1))) {
      return std::string(argument.substr(0, argument.size() - 1));
    }
    const bool takes_value =
        is_option_name(argument) && std::ranges::find(kOtherOptions, argument) == std::end(kOtherOptions);
    if (takes_value && (i + 1 == argc || is_option_name(argv[i + 1]))) return std::string(argument);
  }
  return "";
}

void check_repetitions(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() > 1) throw bad_usage(option->get_name() + " is given more than once");
  }
}

void check_extras(const CLI::App& app, const Given& given) {
  const std::vector<std::string> extras = app.remaining();
  if (extras.empty()) return;
  const std::string& first = extras.front();
  // A lone "-" means standard input, so it counts as a second document and not as an option.
  if (first.size() > 1 && first[0] == '-') {
    throw bad_usage(first.substr(0, first.find('=')) + " is not an option");
  }
  throw bad_usage("one document at a time: \"" + given.input + "\" is named, and \"" + first + "\" too");
}

// A flag is on when it is given; "--list-pages=no" would otherwise turn it off without a word.
void refuse_flag_values(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    const std::string_view name = argument.substr(0, argument.find('='));
    if (name.size() < argument.size() && std::ranges::find(kOtherOptions, name) != std::end(kOtherOptions)) {
      throw bad_usage(std::string(name) + " takes no value");
    }
  }
}

void check_well_formed(const CLI::App& app, const Given& given, int argc, char** argv) {
  if (const std::string option = option_without_value(argc, argv); !option.empty()) {
    throw bad_usage(option + " needs a value");
  }
  check_extras(app, given);
  check_repetitions(app);
}

Request request_of(const Given& given, const CLI::App& app) {
  // An empty argument satisfies the parser's required(), yet names nothing.
  if (given.input.empty()) throw bad_usage("name the document to import, or - for standard input");
  Request request;
  request.input = given.input;
  request.output = given.output;
  // Asks whether the option was given, not whether its text is empty, so an empty list reaches
  // parse_pages and is refused instead of selecting all pages.
  if (app.count("--pages")) request.pages = parse_pages(given.pages);
  if (app.count("--bbox")) request.box_mode = parse_box_mode(given.box_mode);
  if (app.count("--profile")) request.profile = given.profile;
  if (app.count("--timeout")) request.timeout_seconds = parse_timeout(given.timeout);
  request.list_pages = given.list_pages;
  request.device_fonts = given.device_fonts;
  return request;
}

}  // namespace

// With pages {1}, the range 3 to kLastPage and a count of 5, this gives 1, 3, 4 and 5. A page
// named alone stays even beyond the count, so the caller can tell that it is missing.
std::set<uint32_t> PageSelection::resolve(std::optional<uint32_t> count) const {
  std::set<uint32_t> chosen = pages;
  for (const Range& range : ranges) {
    const uint32_t last = count ? std::min(range.last, *count) : range.last;
    for (uint32_t page = range.first; page <= last; ++page) chosen.insert(page);
  }
  return chosen;
}

// Builds the failure without throwing it; that is left to the caller.
Failure bad_usage(const std::string& why) { return {Exit::kBadUsage, "vekimport: " + why + " (see --help)"}; }

Failure output_takes_one_page(const std::string& output) {
  const std::string what = output == kStandardOutput ? "-o -: standard output" : output + ": a device or a pipe";
  return bad_usage(what + " takes one page; choose one with --pages, or name the files with %d");
}

std::optional<Request> read_command_line(int argc, char** argv) {
  Given given;
  CLI::App app("Turns a PostScript or EPS document into one SVG picture for each page.", "vekimport");
  app.footer(kFooter);
  app.allow_extras();
  app.add_option("INPUT", given.input, "A PostScript or EPS file, or - for standard input")->type_name("")->required();
  for (const ValuedOption& option : kValuedOptions) {
    // With take_last a repeated option does not stop the parse, so check_repetitions can name it
    // afterwards.
    app.add_option(option.names, given.*option.value, option.help)->type_name(option.value_name)->take_last();
  }
  app.add_flag("--list-pages", given.list_pages,
               "List the pages that the document's comments declare, and import nothing");
  app.add_flag("--device-fonts", given.device_fonts, "Set embedded copies of the standard fonts as text too");
  app.set_version_flag("--version", "vekimport " VEK_VERSION);
  refuse_flag_values(argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& answered) {
    app.exit(answered);
    if (std::fflush(stdout) != 0) throw system_failure("standard output: cannot write", errno);
    return std::nullopt;
  } catch (const CLI::RequiredError&) {
    // An unknown option or a missing value may be the real mistake, so those are reported before
    // the missing document.
    check_well_formed(app, given, argc, argv);
    throw bad_usage("name the document to import, or - for standard input");
  } catch (const CLI::ArgumentMismatch&) {
    const std::string option = option_without_value(argc, argv);
    throw bad_usage(option.empty() ? "an option lacks its value" : option + " needs a value");
  } catch (const CLI::ParseError&) {
    throw bad_usage("the options cannot be read");
  }
  check_well_formed(app, given, argc, argv);
  return request_of(given, app);
}
