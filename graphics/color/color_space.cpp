/*
 * Builds colour spaces from the document's names and arrays, and turns the colour held in one into
 * RGB, CMYK or gray. CSPACE_New finds the family in a table, starts a space with that family's
 * initial colour, and lets a builder check the remaining array elements. A conversion first goes
 * through resolve, which takes a Separation, Indexed or Pattern colour to its base space, and then
 * does the arithmetic from one, three or four components to the model asked for. The document's
 * procedures take their operand from the operand stack and leave their results there, so each run
 * is followed by fetching and popping those. A base cannot itself be one of the three special
 * families, so one step to the base is enough.
 */
#include "graphics/color/color_space.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "graphics/gstate.h"
#include "interp/array.h"
#include "interp/dictionary.h"
#include "interp/execute.h"
#include "runtime/numeric.h"

namespace {

struct Family {
  std::string_view name;
  // Pattern has 0 here; build_pattern raises it when an underlying space is given.
  int component_count;
  int array_length;  // the least that describes it
  // Components not listed start at 0. Separation starts at full tint and DeviceCMYK at black.
  Color initial_color;
};

// In the order of CSpaceFamily.
constexpr Family kFamilies[] = {
    {"CIEBasedABC", 3, 2, {}}, {"CIEBasedA", 1, 2, {}},   {"DeviceRGB", 3, 1, {}}, {"DeviceCMYK", 4, 1, {0, 0, 0, 1}},
    {"DeviceGray", 1, 1, {}},  {"Separation", 1, 4, {1}}, {"Indexed", 1, 4, {}},   {"Pattern", 0, 1, {}},
};

constexpr int32_t kHighestIndex = 4095;

// Families count from 1 and rows from 0: CSPACE_TYPE_DEVICERGB is 3 and takes row 2.
// CSPACE_FamilyOf does the reverse, so the enumeration and the table must change together.
const Family& describe(CSpaceFamily family) { return kFamilies[family - CSPACE_TYPE_CIEBASEDABC]; }

// Relies on Separation, Indexed and Pattern being the last three of the enumeration.
bool is_special(CSpaceFamily family) { return family >= CSPACE_TYPE_SEPARATION; }

// A colour in a space that needs no other.
struct DirectColor {
  // Whoever calls a ...ToBase function sets this first, as it tells how many results to take.
  int component_count;  // 1 gray, 3 RGB, 4 CMYK
  Color components;
};

// The family that a name or string stands for.
std::optional<CSpaceFamily> CSPACE_FamilyOf(const PSObject& name) {
  if (!name.is_text()) return std::nullopt;
  const auto* found = std::ranges::find(kFamilies, name.text(), &Family::name);
  if (found == std::end(kFamilies)) return std::nullopt;
  return static_cast<CSpaceFamily>(found - kFamilies + CSPACE_TYPE_CIEBASEDABC);
}

// Passing false refuses a special family as base, which also keeps CSPACE_New from recursing more
// than one level.
int build_base(CSpace& space, const PSObject& description) {
  space.base = CSPACE_New(description, false);
  return !space.base;
}

// The parts are family, colorant name, alternate space and tint transform. Storing them before
// they are checked does no harm, since CSPACE_New drops the whole space on failure.
int build_separation(CSpace& space, std::span<const PSObject> parts) {
  space.parameter = parts[1];
  space.to_base = parts[3];
  return psverify(kName | kString, parts[1]) || build_base(space, parts[2]) || psverify(kArray, parts[3]);
}

// The base is built first because the length test needs its component count.
int build_indexed(CSpace& space, std::span<const PSObject> parts) {
  if (build_base(space, parts[1]) || psverify(kInteger, parts[2])) return 1;
  space.hival = parts[2].integer();
  if (space.hival < 0 || space.hival > kHighestIndex) return fail(PSERR_RANGECHECK);
  space.to_base = parts[3];
  if (psverify(kArray | kString, space.to_base)) return 1;
  // With hival 255 over DeviceRGB the string needs 256 * 3 = 768 bytes. A longer one is accepted.
  // A procedure has no such length to test, so its results are checked when it runs.
  const bool too_short = space.to_base.length < (space.hival + 1) * space.base->component_count;
  return space.to_base.type == PSTYPE_STRING && too_short ? fail(PSERR_RANGECHECK) : 0;
}

// A bare Pattern keeps a null base and 0 components. With an underlying space, setcolor takes that
// space's components as well as the pattern.
int build_pattern(CSpace& space, std::span<const PSObject> parts) {
  if (parts.size() < 2) return 0;
  if (build_base(space, parts[1])) return 1;
  space.component_count = space.base->component_count;
  return 0;
}

// Indexing the parts needs no test here, because CSPACE_New has compared their number with the
// family's array_length. Device spaces have nothing more to check.
int build(CSpace& space, std::span<const PSObject> parts) {
  switch (space.family) {
    case CSPACE_TYPE_CIEBASEDABC:
    case CSPACE_TYPE_CIEBASEDA: return psverify(kDictionary, space.parameter = parts[1]);
    case CSPACE_TYPE_SEPARATION: return build_separation(space, parts);
    case CSPACE_TYPE_INDEXED: return build_indexed(space, parts);
    case CSPACE_TYPE_PATTERN: return build_pattern(space, parts);
    default: return 0;
  }
}

// Runs a procedure of one argument and takes the base colour that it leaves.
int run_to_base(const PSObject& procedure, const PSObject& argument, DirectColor* color) {
  const OwnRoom own;  // the operand is for the procedure, the results for us
  if (pspush(argument) || psrunproc(procedure)) return 1;
  // A procedure may leave fewer numbers than the base space has components, so the count is tested
  // before they are fetched.
  if (psc->opstack.count < color->component_count) return fail(PSERR_STACKUNDERFLOW);
  return fetch_numbers(std::span(color->components).first(color->component_count)) || psopdec(color->component_count);
}

// The colour in the base space, of each of the three families that have one.
int CSPACE_SeparationToBase(const CSpace& space, DirectColor* color) {
  return run_to_base(space.to_base, ps_real(space.components[0]), color);
}

int CSPACE_IndexedToBase(const CSpace& space, DirectColor* color) {
  // CSPACE_SetColor stores an index unclamped, so it is brought into range here: with hival 255,
  // 300 becomes 255 and 2.7 becomes 2.
  const int32_t index = std::clamp(saturate<int32_t>(space.components[0]), 0, space.hival);
  if (space.to_base.type != PSTYPE_STRING) return run_to_base(space.to_base, ps_int(index), color);
  // Entries are packed one after another: over an RGB base, index 2 takes bytes 6 to 8. The length
  // test in build_indexed keeps the highest index inside the string. A byte of 51 gives 0.2.
  const auto entry = space.to_base.bytes().subspan(index * color->component_count, color->component_count);
  std::ranges::transform(entry, color->components.begin(), [](uint8_t byte) { return byte / 255.0f; });
  return 0;
}

// The components were given in the underlying space to begin with, so they carry over as they are.
int CSPACE_PatternToBase(const CSpace& space, DirectColor* color) {
  color->components = space.components;
  return 0;
}

// A Pattern space without an underlying one has no colour of its own; its components count as those of the model asked
// for.
int resolve(const CSpace& space, int model_count, DirectColor* color) {
  *color = {space.component_count == 0 ? model_count : space.component_count, space.components};
  // Device and CIE-based colours end here with their components as stored.
  if (!space.base) return 0;
  // Must precede the call below: the count so far is that of the special space, such as 1 for a
  // tint, while the results are counted in the base's components.
  color->component_count = space.base->component_count;
  const auto to_base = space.family == CSPACE_TYPE_SEPARATION ? CSPACE_SeparationToBase
                       : space.family == CSPACE_TYPE_INDEXED  ? CSPACE_IndexedToBase
                                                              : CSPACE_PatternToBase;
  if (to_base(space, color)) return 1;
  // A procedure may leave numbers outside 0 to 1, and a Pattern's components were stored
  // unclamped.
  for (float& component : color->components) component = clamp_to_unit(component);
  return 0;
}

// The smallest of cyan, magenta and yellow is the gray they share, and the argument of both
// procedures. RGB 0.2, 0.5, 0.7 gives CMY 0.8, 0.5, 0.3 and gray 0.3; if both procedures return
// their argument, the result is 0.5, 0.2, 0, 0.3. A null procedure counts as 0, so with neither
// set the black stays 0.
int separate_black(const Color& rgb, Color* cmyk) {
  const Color cmy = {1 - rgb[0], 1 - rgb[1], 1 - rgb[2]};
  const float gray = std::min({cmy[0], cmy[1], cmy[2]});
  float removed = 0, black = 0;
  if (gxs->undercolor_removal.type != PSTYPE_NULL && apply_function(gxs->undercolor_removal, gray, &removed)) return 1;
  if (gxs->black_generation.type != PSTYPE_NULL && apply_function(gxs->black_generation, gray, &black)) return 1;
  *cmyk = {clamp_to_unit(cmy[0] - removed), clamp_to_unit(cmy[1] - removed), clamp_to_unit(cmy[2] - removed),
           clamp_to_unit(black)};
  return 0;
}

// The weights add up to 1, so three equal components give that same value. CSPACE_GetGray also
// applies it to cyan, magenta and yellow.
float luminance(const Color& color) { return static_cast<float>(0.3 * color[0] + 0.59 * color[1] + 0.11 * color[2]); }

}  // namespace

// CSPACE_New starts the other families here too, and build then fills in what they need beyond the
// table's values.
Ref<CSpace> make_device_space(CSpaceFamily family) {
  Ref<CSpace> space = OBJ_New<CSpace>(CSPACE_Delete);
  space->family = family;
  space->component_count = describe(family).component_count;
  space->components = describe(family).initial_color;
  return space;
}

Ref<CSpace> CSPACE_New(const PSObject& description, bool allow_special) {
  const bool is_array = description.type == PSTYPE_ARRAY;
  // A bare name is treated as an array of one element, so DeviceRGB means the same with or without
  // brackets.
  const std::span<const PSObject> parts = is_array ? description.elements() : std::span(&description, 1);
  const std::optional<CSpaceFamily> family = parts.empty() ? std::nullopt : CSPACE_FamilyOf(parts[0]);
  const bool known = family && (allow_special || !is_special(*family));
  // The family may be read in the second test because the first has ruled out an empty one. A
  // known family in too short an array is a range error; a bare name that needs an array, an
  // unknown name and an empty array are type errors.
  if (!known || std::ssize(parts) < describe(*family).array_length) {
    fail(known && is_array ? PSERR_RANGECHECK : PSERR_TYPECHECK);
    return nullptr;
  }
  Ref<CSpace> space = make_device_space(*family);
  // On failure the builder has set the error code, and the half-built space goes with its last
  // reference.
  return build(*space, parts) ? nullptr : space;
}

void CSPACE_Delete(ObjHeader* object) { OBJ_Destroy<CSpace>(object); }

Ref<CSpace> CSPACE_Clone(const CSpace& space) { return OBJ_New<CSpace>(CSPACE_Delete, space); }

// A coloured pattern brings its own colours, so setcolor then takes the dictionary alone, even
// over an underlying space.
int CSPACE_GetNComponents(const CSpace& space) {
  return space.paint_type == kColoredPattern ? 0 : space.component_count;
}

// The order of the parts suits each family: Separation gives name, colorant, alternate, transform,
// and Indexed gives name, base, hival, lookup. A base comes out as an array too, even if it was
// given as a bare name.
int CSPACE_GetCSpace(const CSpace& space, PSObject* array) {
  PSObject base;
  if (space.base && CSPACE_GetCSpace(*space.base, &base)) return 1;
  std::vector<PSObject> parts = {ps_name(describe(space.family).name)};
  if (space.parameter.type != PSTYPE_NULL) parts.push_back(space.parameter);
  if (space.base) parts.push_back(base);
  if (space.family == CSPACE_TYPE_INDEXED) parts.push_back(ps_int(space.hival));
  if (space.to_base.type != PSTYPE_NULL) parts.push_back(space.to_base);
  return make_array(array, parts);
}

// Takes at most kMaxComponents operands. A bad operand stops it with the earlier components
// already replaced, so a caller that must keep the old colour works on a copy.
int CSPACE_SetColor(CSpace& space, std::span<const PSObject> operands) {
  // Covers the device spaces and Separation, which are neighbours in the enumeration. The others
  // keep the numbers as given.
  const bool bounded = space.family >= CSPACE_TYPE_DEVICERGB && space.family <= CSPACE_TYPE_SEPARATION;
  for (size_t i = 0; i < operands.size(); ++i) {
    if (psverify(kNumber, operands[i])) return 1;
    space.components[i] = bounded ? clamp_to_unit(operands[i].number()) : operands[i].number();
  }
  return 0;
}

PSObject CSPACE_GetColor(const CSpace& space, int component) {
  const float value = space.components[component];
  // The fraction is lost in the conversion, so comparing back tells whether there was one: 1.0
  // comes out as integer 1, while 0.5 becomes 0, differs, and stays real.
  const PSObject whole = ps_int(saturate<int32_t>(value));
  return whole.number() == value ? whole : ps_real(value);
}

int CSPACE_GetRGB(const CSpace& space, Color* rgb) {
  DirectColor color;
  if (resolve(space, 3, &color)) return 1;
  const auto& [count, values] = color;
  *rgb = {};
  // CMYK 0.2, 0, 0, 0.3 gives 0.5, 0.7, 0.7; the clamp catches ink and black that add up to more
  // than 1. A gray value is repeated three times.
  for (int i = 0; i < 3; ++i)
    (*rgb)[i] = count == 4 ? clamp_to_unit(1 - (values[i] + values[3])) : values[count == 1 ? 0 : i];
  return 0;
}

int CSPACE_GetCMYK(const CSpace& space, Color* cmyk) {
  DirectColor color;
  if (resolve(space, 4, &color)) return 1;
  // The one case that runs the black-generation and undercolor-removal procedures. Gray goes to
  // black ink alone: 0.25 gives 0, 0, 0, 0.75.
  if (color.component_count == 3) return separate_black(color.components, cmyk);
  *cmyk = color.component_count == 4 ? color.components : Color{0, 0, 0, 1 - color.components[0]};
  return 0;
}

int CSPACE_GetGray(const CSpace& space, Color* gray) {
  DirectColor color;
  if (resolve(space, 1, &color)) return 1;
  // CMYK 0.5, 0.5, 0.5, 0.2 gives 1 - (0.5 + 0.2) = 0.3.
  const auto& [count, values] = color;
  *gray = {count == 1   ? values[0]
           : count == 3 ? luminance(values)
                        : clamp_to_unit(1 - (luminance(values) + values[3]))};
  return 0;
}

// The caller must have made sure that the pattern is a dictionary. Nothing is stored until its
// PaintType has passed, so a failure leaves the space as it was.
int CSPACE_SetPatternDict(CSpace& space, const PSObject& pattern) {
  const PSObject* const paint_type = ps_dictfind(pattern.dictionary(), "PaintType");
  if (!paint_type) return fail(PSERR_UNDEFINED);
  if (psverify(kInteger, *paint_type)) return 1;
  if (paint_type->integer() != kColoredPattern && paint_type->integer() != kUncoloredPattern)
    return fail(PSERR_RANGECHECK);
  space.pattern = pattern;
  space.paint_type = paint_type->integer();
  return 0;
}

Ref<CSpace> CSPACE_GetSubCSpace(const CSpace& space) {
  if (!space.base) return nullptr;
  Ref<CSpace> underlying = CSPACE_Clone(*space.base);
  // A tint or an index means nothing in the base space, so for the other families the copy keeps
  // the base's own colour.
  if (space.family == CSPACE_TYPE_PATTERN)
    std::ranges::transform(space.components, underlying->components.begin(), clamp_to_unit);
  return underlying;
}

int apply_function(const PSObject& procedure, float argument, float* result) {
  const OwnRoom own;  // the operand is for the procedure, the result for us
  // The chain stops at the first failure, so no result is fetched from a procedure that failed.
  return pspush(ps_real(argument)) || psrunproc(procedure) || fetch_numbers({result, 1}) || psopdec(1);
}
