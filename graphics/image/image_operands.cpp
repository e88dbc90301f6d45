/*
 * Gathers the operands of an image from the stack or from a dictionary into one description. The
 * fetching functions only read them, and note how many there are and which matrix and Decode array
 * came with them. The common checks, the conversion of the matrix and the popping then follow in
 * one place. The colour space has to be set before the Decode array or an array of sources is
 * looked at, since the number of components comes from it.
 */
#include "graphics/image/image_operands.h"

#include <algorithm>
#include <optional>

#include "graphics/gstate.h"
#include "interp/array.h"
#include "interp/dictionary.h"

namespace {

constexpr PSTypeMask kDataSource = kFile | kArray | kString;

// What is found among the operands but not kept as it is.
struct Found {
  // A dictionary is a single operand, so this default stands for that form.
  int operand_count = 1;
  PSObject matrix;
  std::optional<PSObject> decode;
};

// width height bits|polarity matrix source..., with `above` more operands on top
int fetch_operand_list(int above, Image* image, Found* found) {
  PSObject *width, *height, *depth, *matrix;
  for (int i = 0; i < image->source_count; ++i) {
    PSObject* source;
    if (psopget1(kDataSource, &source, above + i)) return 1;
    // The last source lies on top, so the array is filled from its end: of three sources, the
    // first one fetched goes to place 2.
    image->sources[image->source_count - 1 - i] = *source;
  }
  const bool is_mask = image->kind == ImageKind::kMask;
  // Counts the operands above the matrix. A colorimage with three sources has 2 + 3 = 5 of them,
  // and 5 + 4 = 9 operands in all.
  const int matrix_depth = above + image->source_count;
  if (psopget1(kArray, &matrix, matrix_depth) ||
      psopget3(kInteger, kInteger, is_mask ? kBoolean : kInteger, &width, &height, &depth, matrix_depth + 3)) {
    return 1;
  }
  image->width = width->integer();
  image->height = height->integer();
  if (is_mask) {
    image->polarity = depth->boolean();
  } else {
    image->bits = depth->integer();
  }
  found->matrix = *matrix;
  found->operand_count = matrix_depth + 4;
  return 0;
}

// ... source... multi ncomp
int fetch_color_operands(Image* image, Found* found) {
  PSObject *multi, *components;
  if (psopget2(kBoolean, kInteger, &multi, &components, 1)) return 1;
  switch (components->integer()) {
    case 1: image->space = make_device_space(CSPACE_TYPE_DEVICEGRAY); break;
    case 3: image->space = make_device_space(CSPACE_TYPE_DEVICERGB); break;
    case 4: image->space = make_device_space(CSPACE_TYPE_DEVICECMYK); break;
    default: return fail(PSERR_RANGECHECK);
  }
  // Has to be set before the list is fetched, as the places of the matrix and the size depend on
  // it. Without the flag the count stays at 1, for interleaved samples.
  if (multi->boolean()) image->source_count = components->integer();
  return fetch_operand_list(2, image, found);
}

int required_entry(const PixIndex* dictionary, std::string_view key, PSTypeMask mask, PSObject* value) {
  const PSObject* const entry = ps_dictfind(dictionary, key);
  // A missing entry is reported as a typecheck, the same as one of the wrong type.
  if (!entry) return fail(PSERR_TYPECHECK);
  *value = *entry;
  return psverify(mask, *value);
}

// Replaces the single source, which is the array itself here, by its elements. There must be
// exactly one for each component of the space, so the space has to be in place already.
int take_source_array(const PSObject& array, Image* image) {
  image->source_count = image->component_count();
  if (array.type != PSTYPE_ARRAY || array.length != image->source_count) return fail(PSERR_TYPECHECK);
  for (int i = 0; i < image->source_count; ++i) {
    if (psaget(array, i, &image->sources[i]) || psverify(kDataSource, image->sources[i])) return 1;
  }
  return 0;
}

int read_dictionary(const PixIndex* dictionary, Image* image, Found* found) {
  PSObject width, height, bits, source;
  bool multiple = false, interpolate = false;
  if (required_entry(dictionary, "Width", kInteger, &width) ||
      required_entry(dictionary, "Height", kInteger, &height) ||
      required_entry(dictionary, "ImageMatrix", kArray, &found->matrix) ||
      required_entry(dictionary, "DataSource", kDataSource, &source) ||
      required_entry(dictionary, "BitsPerComponent", kInteger, &bits) ||
      read_flag(dictionary, "MultipleDataSources", &multiple) || read_flag(dictionary, "Interpolate", &interpolate)) {
    return 1;
  }
  if (const PSObject* const decode = ps_dictfind(dictionary, "Decode")) found->decode = *decode;
  image->width = width.integer();
  image->height = height.integer();
  image->bits = bits.integer();
  image->sources[0] = source;
  // A mask returns before the current colour space is looked at, and so keeps the gray space that
  // it was given. It may be painted while a pattern is current.
  if (image->kind == ImageKind::kMask) return (image->bits != 1 || multiple) && fail(PSERR_RANGECHECK);
  if (CSPACE_GetCSpaceType(*gxs->color_space) == CSPACE_TYPE_PATTERN) return fail(PSERR_UNREGISTERED);
  image->space = CSPACE_Clone(*gxs->color_space);
  return multiple && take_source_array(source, image);
}

int fetch_operands(Image* image, Found* found) {
  if (image->kind == ImageKind::kColorImage) return fetch_color_operands(image, found);
  PSObject* top;
  if (psopget(&top, 0)) return 1;
  // Serves the operand list and masks; for an image dictionary it is replaced by a copy of the
  // current space.
  image->space = make_device_space(CSPACE_TYPE_DEVICEGRAY);
  return top->type == PSTYPE_DICT ? read_dictionary(top->dictionary(), image, found)
                                  : fetch_operand_list(0, image, found);
}

int read_decode(const PSObject& array, Image* image) {
  if (psverify(kArray, array)) return 1;
  // A longer array is accepted, and what lies beyond the last pair is ignored.
  if (array.length < 2 * image->component_count()) return fail(PSERR_RANGECHECK);
  for (int i = 0; i < image->component_count(); ++i) {
    const auto pair = array.elements().subspan(2 * i, 2);
    if (psverify(kNumber, pair[0]) || psverify(kNumber, pair[1])) return 1;
    image->decode[i] = {pair[0].number(), pair[1].number()};
  }
  // Only a mask makes use of this: with [1 0] the 1 bits paint, with [0 1] the 0 bits do.
  image->polarity = image->decode[0].first > image->decode[0].last;
  return 0;
}

// An executable array is a procedure and can supply data; a literal one has no meaning as a
// source.
bool is_literal_array(const PSObject& object) { return object.type == PSTYPE_ARRAY && !object.is_executable(); }

bool is_sample_depth(int32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 12; }

}  // namespace

int pop_image_operands(Image* image) {
  Found found;
  if (fetch_operands(image, &found)) return 1;
  if (found.matrix.is_executable() || std::ranges::any_of(image->sources, is_literal_array)) {
    return fail(PSERR_TYPECHECK);
  }
  if (image->width < 0 || image->height < 0) return fail(PSERR_RANGECHECK);
  if (psar2mtx(found.matrix, &image->matrix) || psopdec(found.operand_count)) return 1;
  if (image->is_empty()) return 0;
  if (!is_sample_depth(image->bits)) return fail(PSERR_RANGECHECK);
  // Without a Decode array an index stands for itself, so four-bit samples get the range from 0 to
  // 15 rather than 0 to 1. The depth must have been checked by now, because the greatest sample is
  // worked out by shifting by it.
  if (CSPACE_GetCSpaceType(*image->space) == CSPACE_TYPE_INDEXED) {
    image->decode[0].last = static_cast<float>(image->greatest_sample());
  }
  return found.decode && read_decode(*found.decode, image);
}
