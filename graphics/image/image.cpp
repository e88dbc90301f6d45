/*
 * Runs an image operator from its operands to the last row. The operands are popped before
 * anything else, so an image that paints nothing still leaves the stack clean, but its data source
 * is not read. The converter is prepared before the output is made, because preparing may change
 * the mode that the output is built with. A nonzero result from a step ends the drawing there.
 */
#include "graphics/image/image.h"

#include <new>
#include <optional>

#include "graphics/gstate.h"
#include "graphics/image/image_operands.h"
#include "graphics/image/image_output.h"
#include "graphics/image/image_row.h"
#include "graphics/image/image_source.h"

namespace {

// Keeps an image's buffers within ten megabytes, and every size that is worked out from the width within 32 bits.
constexpr int32_t kMaxImageWidth = 1 << 20;

int draw_rows(const Image& image, ImageReader& reader, RowConverter& converter) {
  ImageOutput output(image, converter.mode());
  if (output.begin()) return 1;
  for (int32_t y = 0; y < image.height; ++y) {
    Bytes row;
    if (reader.read_row() || converter.psimgrow(reader.row(), &row) || output.put_row(row)) return 1;
    poll_bytes(row.size());
  }
  return output.end();
}

int draw(const Image& image) {
  if (image.width > kMaxImageWidth) return fail(PSERR_SYSMEM);
  std::optional<ImageReader> reader;
  std::optional<RowConverter> converter;
  try {
    reader.emplace(image);
    converter.emplace(image);
  } catch (const std::bad_alloc&) {
    return fail(PSERR_SYSMEM);
  }
  if (converter->prepare() || draw_rows(image, *reader, *converter)) return 1;
  // Reached only when every row has been read, as the filters are then flushed of what is left in
  // them.
  reader->skip_to_end_markers();
  return 0;
}

}  // namespace

int psimage(ImageKind kind) {
  Image image{.kind = kind};
  if (pop_image_operands(&image)) return 1;
  return image.is_empty() || gxs->no_paint ? 0 : draw(image);
}
