/*
 * Runs a PostScript program in a fresh interpreter context and turns its end into text: the
 * operands left, the error, or the reason for the stop. run_postscript first runs the prolog, then
 * starts the program and drives it to its end. Meanwhile recording_device plays the output device,
 * writing its calls down as short lines and giving fixed answers about fonts and glyphs. The
 * device callback finds the setup and the result through two globals, so only one run can be
 * active at a time.
 */
#include "tests/support/postscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/scope_exit.h"
#include "interp/dictionary.h"
#include "interp/execute.h"
#include "interp/operator_list.h"
#include "operators/interpreter.h"
#include "streams/memory_stream.h"
#include "tests/support/published_import.h"
#include "tests/support/scratch_folder.h"

namespace {

// An array can contain itself, so without a limit describe might never return.
constexpr int kDeepestPrinted = 8;

const RunSetup* current_setup;
RunResult* recording;  // null while the prolog runs

// Keeps reals apart from integers: 3 becomes "3.0". A text with a point or an exponent stays as it
// is, and the n catches "inf" and "nan".
std::string real_text(float value) {
  std::ostringstream out;
  out << value;
  return out.str().find_first_of(".en") == std::string::npos ? out.str() + ".0" : out.str();
}

std::string describe(std::span<const PSObject> objects, int depth = 0);

std::string describe(const PSObject& object, int depth) {
  switch (object.type) {
    case PSTYPE_INTEGER: return std::to_string(object.integer());
    case PSTYPE_REAL: return real_text(object.real());
    case PSTYPE_BOOLEAN: return object.boolean() ? "true" : "false";
    case PSTYPE_NULL: return "null";
    case PSTYPE_STRING: return "(" + std::string(object.text()) + ")";
    case PSTYPE_NAME: return (object.is_executable() ? "" : "/") + std::string(object.text());
    case PSTYPE_OPERATOR: return "--" + std::string(psopnam(object.integer())) + "--";
    case PSTYPE_ARRAY: {
      // Eight nested levels are written out; the ninth shows "..." for its elements.
      const std::string elements = depth < kDeepestPrinted ? describe(object.elements(), depth + 1) : "...";
      return object.is_executable() ? "{" + elements + "}" : "[" + elements + "]";
    }
    default: {
      const std::string_view type = psobjtyp(object).text();
      // Cuts the ending off the type's name, so "marktype" becomes "-mark-". A name without that
      // ending stays whole.
      return "-" + std::string(type.substr(0, type.rfind("type"))) + "-";
    }
  }
}

std::string describe(std::span<const PSObject> objects, int depth) {
  std::string text;
  for (const PSObject& object : objects) text += (text.empty() ? "" : " ") + describe(object, depth);
  return text;
}

std::ostream& operator<<(std::ostream& out, IntPoint point) { return out << point.x << ',' << point.y; }

std::ostream& operator<<(std::ostream& out, const DevColor& color) {
  return out << color[0] << ',' << color[1] << ',' << color[2] << ',' << color[3];
}

std::ostream& operator<<(std::ostream& out, FillRule rule) {
  return out << (rule == FillRule::kEvenOdd ? "evenodd" : "nonzero");
}

std::ostream& operator<<(std::ostream& out, const Outline& outline) {
  // The kind of a point indexes the letters, so it must be 0, 1 or 2.
  for (size_t i = 0; i < outline.points.size(); ++i) out << ' ' << "MLC"[outline.kinds[i]] << outline.points[i];
  return out;
}

void write(std::ostream& out, const PageRequest& page) {
  page.show ? out << "page show " << page.copies : out << "page erase";
}

void write(std::ostream& out, const ClipRequest& clip) {
  out << "clip";
  for (const ClipLevel& level : clip.levels) {
    out << ' ' << level.rule;
    const auto [x0, y0, x1, y1] = level.box;
    // A level that isn't a rectangle owns a stretch of the outline shared by all levels; a
    // rectangle is written as two corners.
    level.not_rectangle ? out << clip.outline.part(level.first, level.count)
                        : out << ' ' << IntPoint{x0, y0} << ',' << IntPoint{x1, y1};
  }
}

void write(std::ostream& out, const PolyLine& line) {
  out << "line " << line.width << ' ' << line.color << line.outline;
}

void write(std::ostream& out, const FillPolygon& polygon) {
  out << "polygon " << polygon.rule << ' ' << polygon.color << polygon.outline;
}

void write(std::ostream& out, const FontRequest& font) {
  // Writes nothing for other requests, and record_call drops an empty line.
  if (font.kind != FontAction::kSelect) return;
  out << "font " << font.font_id << ' ' << font.font_name;
  // Undoes the scale of 0.001 that answer_font reports, so a matrix entry of 0.012 reads as 12.0.
  for (const float entry : {font.matrix.a, font.matrix.b, font.matrix.c, font.matrix.d})
    out << ' ' << real_text(entry * 1000);
}

void write(std::ostream& out, const TextRequest& text) {
  out << "text " << text.origin << " (" << as_text(text.bytes) << ')';
}

void write(std::ostream& out, const ImageRequest& image) {
  out << "image " << static_cast<int>(image.mode) << ' ' << image.width << 'x' << image.height;
  for (const IntPoint corner : image.corners) out << ' ' << corner;
}

void write(std::ostream& out, const ImageRowRequest& row) {
  out << "row " << std::hex;
  // Writes the two digits separately to keep a leading zero: 5 gives "05".
  for (const uint8_t byte : row.row) out << byte / 16 << byte % 16;
}

// The code decides the type of the record, so each cast must match its code. Codes not listed,
// such as DEV_GLYPH, leave no line. The caller makes sure that recording is set.
void record_call(int code, const void* record) {
  std::ostringstream out;
  switch (code) {
    case DEV_PAGE: write(out, *static_cast<const PageRequest*>(record)); break;
    case DEV_CLIP: write(out, *static_cast<const ClipRequest*>(record)); break;
    case DEV_POLYLINE: write(out, *static_cast<const PolyLine*>(record)); break;
    case DEV_POLYGON: write(out, *static_cast<const FillPolygon*>(record)); break;
    case DEV_FONT: write(out, *static_cast<const FontRequest*>(record)); break;
    case DEV_TEXT: write(out, *static_cast<const TextRequest*>(record)); break;
    case DEV_IMAGEBEGIN: write(out, *static_cast<const ImageRequest*>(record)); break;
    case DEV_IMAGEROW: write(out, *static_cast<const ImageRowRequest*>(record)); break;
    case DEV_IMAGEEND: out << "image end"; break;
  }
  if (!out.str().empty()) recording->calls.push_back(out.str());
}

// A font outside the context's list gets 1 for an answer; otherwise its place in the list becomes
// its id.
int answer_font(FontRequest& font) {
  if (font.kind == FontAction::kSelect) return 0;
  const auto found = std::ranges::find(gxc->font_names, font.font_name);
  if (found == gxc->font_names.end()) return 1;
  font.font_id = static_cast<int32_t>(found - gxc->font_names.begin());
  font.matrix = {0.001f, 0, 0, 0.001f, 0, 0};
  if (*found == "Symbol") font.built_in_encoding = BuiltInEncoding::kSymbol;
  if (*found == "ZapfDingbats") font.built_in_encoding = BuiltInEncoding::kDingbats;
  return 0;
}

// All glyphs are 500 wide and share one triangle, which makes positions easy to predict. Points
// and kinds must stay equally long.
void answer_glyph(GlyphRequest& glyph) {
  glyph.width = {500, 0};
  if (!glyph.outline_wanted) return;
  glyph.points = {{0, 0}, {500, 0}, {0, 700}, {0, 0}};
  glyph.kinds = {PATH_MOVETO, PATH_LINETO, PATH_LINETO, PATH_LINETO};
}

// Records a call before anyone answers it, so calls that the setup's own device handles are listed
// too. That device comes first, and only when it gives no value do the answers below apply. While
// the prolog runs it isn't asked at all.
int recording_device(int code, void* record) {
  if (recording) record_call(code, record);
  if (recording && current_setup->device) {
    if (const std::optional<int> answer = current_setup->device(code, record)) return *answer;
  }
  if (code == DEV_OPEN && current_setup->capabilities) current_setup->capabilities(**static_cast<DevCaps**>(record));
  if (code == DEV_GLYPH) answer_glyph(*static_cast<GlyphRequest*>(record));
  return code == DEV_FONT ? answer_font(*static_cast<FontRequest*>(record)) : 0;
}

// The program runs as a file under `stopped`, as a document does.
void start_program(PsContext* context, std::string_view program) {
  veklock(context);
  // Anything left here would show up among the program's own results.
  EXPECT_EQ(describe(context->opstack.entries()), "") << "left by the prolog";
  // The stream reads the program in place, so its text has to outlive the run.
  pspush(ps_file(FFSBUF_New(as_bytes(program)).get()).with_attributes(PSATTR_EXEC));
  psexop(OP_STOPPED);
  vekunlock(context);
}

std::string reason_for_stop() {
  const PixIndex* const record = ps_dictfind(system_dictionary(), "$error")->dictionary();
  // If no error was recorded, the program itself executed `stop`.
  if (!ps_dictfind(record, "newerror")->boolean()) return "stopped";
  return "error: " + std::string(ps_dictfind(record, "errorname")->text());
}

// `stopped` leaves its answer on top, unless the program has quit.
std::string describe_end(PsContext* context, bool has_quit) {
  // These two ends come first, because after them the stack needn't hold an answer from `stopped`.
  if (context->cancelled) return "cancelled";
  if (context->fatal) return fatal_message(context->fatal_code);
  veklock(context);
  const ScopeExit unlock([context] { vekunlock(context); });
  // The decrement removes the answer even when it is false, so it doesn't appear among the
  // operands described below.
  if (!has_quit && context->opstack.base[--context->opstack.count].boolean()) return reason_for_stop();
  return describe(context->opstack.entries());
}

// Answers how often the run paused.
int run_to_end(PsContext* context) {
  int pauses = 0;
  while (vekmon(context) == 0) ++pauses;
  return pauses;
}

}  // namespace

// Compares beginnings, so "page" finds both "page show" and "page erase", in the order of the
// calls.
std::vector<std::string> RunResult::calls_of(std::string_view word) const {
  std::vector<std::string> chosen;
  std::ranges::copy_if(calls, std::back_inserter(chosen),
                       [word](const std::string& call) { return call.starts_with(word); });
  return chosen;
}

RunResult run_postscript(std::string_view program, const RunSetup& setup) {
  use_resources_of(VEK_RESOURCES);
  std::optional<PublishedImport> import;
  // An import that the caller has already set up stays in use; otherwise this run gets its own,
  // which lasts until the function returns.
  if (!G_Interp) import.emplace();

  PsContext context{};
  context.device_proc = recording_device;
  context.imagefill_allowed = 1;
  std::optional<ScratchFolder> folder;
  // Declared outside the block because the context keeps a pointer into it.
  std::string search_path;
  if (!setup.capability_file.empty()) {
    search_path = folder.emplace().path() + "/";
    write_file(search_path + "dvrdef.dat", setup.capability_file);
    context.search_path = search_path.c_str();
  }
  // Comes after the defaults, so a test can replace them.
  if (setup.settings) setup.settings(context);

  // Must precede vekint, since the device reads the setup without checking it for null.
  const ScopedValue chosen(current_setup, &setup);
  const char* const prolog = "system.ps";
  if (vekint(&context, 1, &prolog)) return {fatal_message(context.fatal_code), {}, context};
  run_to_end(&context);
  RunResult result;
  // When the prolog fails, the program is never started and describe_end reports the failure.
  if (!context.fatal && !context.cancelled) {
    // Recording ends with this block, so calls made by vekfin aren't listed.
    const ScopedValue record(recording, &result);
    start_program(&context, program);
    result.pauses = run_to_end(&context);
  }
  const PsStack& operands = context.opstack;
  result.text = describe_end(&context, operands.count == 0 || operands.top().type != PSTYPE_BOOLEAN);
  // The operands must be described before this closes the context.
  EXPECT_EQ(vekfin(&context), 0);
  result.outcome = context;
  return result;
}

void expect_results(std::initializer_list<Expectation> cases, const RunSetup& setup) {
  // Each program gets a new context, so no case can depend on an earlier one.
  for (const auto& [program, text] : cases) EXPECT_EQ(run_postscript(program, setup).text, text) << program;
}
