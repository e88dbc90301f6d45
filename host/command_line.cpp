#include "host/command_line.h"

#include <vek/setup.h>

#include <CLI/CLI.hpp>
#include <charconv>

#include "host/failure.h"

namespace {

constexpr uint32_t kLastPage = INT16_MAX;

constexpr char kFooter[] =
    "Exit status: 0 success, 1 the import failed, 2 bad usage, 3 cancelled.\n"
    "Pages that were finished before a failure are kept.";

Failure bad_usage(const std::string& why) { return {Exit::kBadUsage, "vekimport: " + why + " (see --help)"}; }

// A page of a range, which the message names whole: in "-1" the first page is missing, not "".
uint32_t parse_page(std::string_view text, std::string_view range) {
  uint32_t page = 0;
  const char* const end = text.data() + text.size();
  if (std::from_chars(text.data(), end, page).ptr != end || page < 1 || page > kLastPage) {
    const std::string what = text.size() == range.size() ? "a page" : "a range of pages";
    throw bad_usage("--pages: \"" + std::string(range) + "\" is not " + what + " from 1 to " +
                    std::to_string(kLastPage));
  }
  return page;
}

std::set<uint32_t> parse_pages(std::string_view list) {
  std::set<uint32_t> pages;
  for (size_t start = 0; start <= list.size();) {
    const std::string_view range = list.substr(start, list.find(',', start) - start);
    const size_t dash = range.find('-');
    const uint32_t first = parse_page(range.substr(0, dash), range), last = parse_page(range.substr(dash + 1), range);
    if (first > last) throw bad_usage("--pages: the range " + std::string(range) + " runs backwards");
    for (uint32_t page = first; page <= last; ++page) pages.insert(page);
    start += range.size() + 1;
  }
  return pages;
}

uint16_t parse_box_mode(const std::string& name) {
  if (name == "comment") return VEK_BOX_FROM_COMMENT;
  if (name == "auto") return VEK_BOX_COMPUTE_IF_MISSING;
  if (name == "always") return VEK_BOX_COMPUTE_ALWAYS;
  throw bad_usage("--bbox: \"" + name + "\" is not comment, auto or always");
}

double checked_timeout(double seconds) {
  if (!(seconds > 0)) throw bad_usage("--timeout: the time must be more than 0");
  return seconds;
}

void declare_options(CLI::App& app, Request& request) {
  app.add_option("INPUT", request.input, "A PostScript or EPS file, or - for standard input")
      ->required()
      ->type_name("");
  app.add_option("-o,--output", request.output,
                 "Where to write; %d is the page number. Without it, pictures after\n"
                 "the first get -PAGE. - writes one page to standard output.\n"
                 "Default: the input's name with .svg, here")
      ->type_name("OUT.svg");
  app.add_option_function<std::string>(
         "--pages", [&](const std::string& list) { request.pages = parse_pages(list); }, "Import only these pages")
      ->type_name("1,3-5");
  app.add_flag("--list-pages", request.list_pages, "List the pages that the document declares, and import nothing");
  app.add_option_function<std::string>(
         "--bbox", [&](const std::string& name) { request.box_mode = parse_box_mode(name); },
         "Take the size from the %%BoundingBox comment, measure the drawing\n"
         "when that is missing (the default), or always measure it")
      ->type_name("comment|auto|always");
  app.add_flag("--device-fonts", request.device_fonts, "Set embedded copies of the standard fonts as text too");
  app.add_option("--profile", request.profile,
                 "An INI file with options and a font map; documents cannot read its folder")
      ->type_name("FILE");
  app.add_option_function<double>(
         "--timeout", [&](double seconds) { request.timeout_seconds = checked_timeout(seconds); },
         "Cancel an import that takes longer")
      ->type_name("SECONDS");
  app.set_version_flag("--version", "vekimport " VEK_VERSION);
}

}  // namespace

Failure standard_output_takes_one_page() {
  return bad_usage("-o -: standard output takes one page; choose one with --pages, or name the files with %d");
}

std::optional<Request> read_command_line(int argc, char** argv) {
  Request request;
  CLI::App app("Turns a PostScript or EPS document into one SVG picture for each page.", "vekimport");
  app.footer(kFooter);
  declare_options(app, request);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& answered) {
    app.exit(answered);
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    throw bad_usage(error.what());
  }
  if (request.output == kStandardOutput && request.pages.size() > 1) throw standard_output_takes_one_page();
  return request;
}
