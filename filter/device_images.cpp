/*
 * Sends an image to the writer by one of two routes. A mask wanted as a fill is gathered whole and
 * becomes a pattern at end_image; other images go out as a bitmap, in bands of rows. All steps
 * share the one image of device_state: begin_image settles its route, add_image_row files rows
 * under it, and drop_image closes an open bitmap and clears it. An image that needs no drawing
 * keeps the route kIgnored, so its rows are accepted and discarded.
 */
#include "filter/device_images.h"

#include <algorithm>
#include <cmath>

#include "filter/device_paths.h"
#include "filter/device_state.h"

namespace {

using Route = DeviceImage::Route;

// Divided by the padded row size to get the rows of a band: rows of 3000 bytes go 5 at a time, and
// a row of 20000 bytes still goes alone.
constexpr size_t kBandBytes = 16384;
constexpr int kRgbBytes = 3;
constexpr int64_t kMaxPatternBytes = INT16_MAX;
constexpr int16_t kPatternIndex = 10;
constexpr int16_t kBitmapOrder = 3;

constexpr DevColor kFullInk = {255, 255, 255, 255};
constexpr DevColor kNoInk = {0, 0, 0, 0};

DeviceImage& image = device_state.image;

bool is_rgb() { return image.mode == ImageMode::kComponents; }
int16_t precision() { return is_rgb() ? TOBZ_CELLS_RGB : TOBZ_CELLS_ONE_BIT; }
// One-bit rows are packed and rounded up to whole bytes, so 10 samples take 2 bytes, against 30 in
// RGB.
size_t bytes_of(size_t samples) { return is_rgb() ? samples * kRgbBytes : (samples + 7) / 8; }

TobzPoint corner_point(Point point) { return writer_point(point.x, point.y); }

bool size_fits() { return image.width <= INT16_MAX && image.height <= INT16_MAX; }

bool corners_fit() {
  return std::all_of(image.corners.begin(), image.corners.end(),
                     [](Point corner) { return is_in_writer_range(truncated(corner)); });
}

// The parallelogram of an image, in double precision because it may be far larger than the picture.
class Placement {
 public:
  // Divides by the width and height, so begin_image must have turned away sizes below 1.
  explicit Placement(const ImageRequest& request)
      : x_(request.corners[0].x),
        y_(request.corners[0].y),
        column_x_((request.corners[1].x - x_) / request.width),
        column_y_((request.corners[1].y - y_) / request.width),
        row_x_((request.corners[2].x - x_) / request.height),
        row_y_((request.corners[2].y - y_) / request.height) {}

  // Takes sample edges, not centres: column `width` of row 0 is the far end of the first row.
  Point position(int32_t column, int32_t row) const {
    return {static_cast<float>(x_ + column * column_x_ + row * row_x_),
            static_cast<float>(y_ + column * column_y_ + row * row_y_)};
  }

  // The columns and rows that a box touches; none when the image has no area.
  IntBox samples_under(const IntBox& box) const {
    IntBox samples = bounds_of({});
    // Inverts the two step vectors. With column steps of (2, 0) and row steps of (0, 3) the area
    // is 6, and a point at (10, 9) from the first corner lies at column 30 / 6 = 5, row 18 / 6 =
    // 3.
    const double area = column_x_ * row_y_ - column_y_ * row_x_;
    if (area == 0) return samples;
    for (const double x : {box.x0 - x_, box.x1 - x_}) {
      for (const double y : {box.y0 - y_, box.y1 - y_}) {
        const double column = (x * row_y_ - y * row_x_) / area, row = (y * column_x_ - x * column_y_) / area;
        // All four box corners count, because in a rotated image any of them may give the extreme
        // column or row. Rounding both ways keeps samples that are only partly covered.
        extend(samples, {saturate<int32_t>(std::floor(column)), saturate<int32_t>(std::floor(row))});
        extend(samples, {saturate<int32_t>(std::ceil(column)), saturate<int32_t>(std::ceil(row))});
      }
    }
    return samples;
  }

 private:
  double x_, y_;
  double column_x_, column_y_;
  double row_x_, row_y_;
};

// Keeps only the samples that can show in the picture. Answers false when there are none.
bool crop_to_extent(const ImageRequest& request) {
  const Placement placement(request);
  IntBox kept = intersection(placement.samples_under(device_state.extent), {0, 0, request.width, request.height});
  if (kept.x0 >= kept.x1 || kept.y0 >= kept.y1) return false;
  // One-bit rows can only be cut at whole bytes, so column 13 goes back to 8. Otherwise
  // bytes_of(13) would make add_image_row skip 2 bytes and start at column 16.
  if (!is_rgb()) kept.x0 -= kept.x0 % 8;
  image.first_column = kept.x0;
  image.first_row = kept.y0;
  image.width = kept.x1 - kept.x0;
  image.height = kept.y1 - kept.y0;
  // Worked out from the request's own corners, so the samples kept stay where they were in the
  // full image.
  image.corners = {placement.position(kept.x0, kept.y0), placement.position(kept.x1, kept.y0),
                   placement.position(kept.x0, kept.y1), placement.position(kept.x1, kept.y1)};
  return true;
}

void take_request(const ImageRequest& request) {
  image = {};
  image.route = Route::kIgnored;
  image.mode = request.mode;
  // The source width stays as it is when the image is cropped, since add_image_row checks incoming
  // rows against it.
  image.source_width = image.width = request.width;
  image.height = request.height;
  std::transform(request.corners.begin(), request.corners.end(), image.corners.begin(),
                 [](IntPoint corner) { return Vector(corner).point(); });
}

void make_room(Route route) {
  image.row_bytes = round_up(bytes_of(image.width), TOBZ_ROW_ALIGNMENT);
  const auto band_rows = static_cast<int32_t>(kBandBytes / image.row_bytes);
  // A pattern is sent in a single call and so needs room for all its rows. The clamp relies on a
  // height of at least 1.
  image.rows_per_band = route == Route::kPattern ? image.height : std::clamp(band_rows, 1, image.height);
  image.rows.assign(image.rows_per_band * image.row_bytes, 0);
  image.route = route;
}

void begin_pattern(const DevColor& color) {
  // A mask of 512 by 511 comes to 32704 bytes and fits; 512 by 512 comes to 32768 and does not.
  // What is turned away here stays kIgnored.
  const bool fits = size_fits() && int64_t{image.width} * image.height / 8 <= kMaxPatternBytes;
  if (image.mode != ImageMode::kMask || !fits) return;
  make_room(Route::kPattern);
  to_writer<cgiFillColour>(by_address(psdv_color(color)));
  to_writer<cgiTransparency>(1);
}

void send_pattern() {
  const auto length = [](Point vector) { return static_cast<float>(Vector(vector).length()); };
  // Only the lengths of the sides are used, so a side of (30, 40) counts as 50 and the pattern
  // lies upright.
  const TobzPoint vectors[] = {writer_point(0.0f, length(image.corners[2] - image.corners[0])),
                               writer_point(length(image.corners[1] - image.corners[0]), 0.0f)};
  to_writer<cgiPatternTable>(&kPatternIndex, by_address<int16_t>(image.width), by_address<int16_t>(image.height),
                             by_address(precision()), image.rows.data());
  to_writer<cgiPatternSize>(vectors);
  to_writer<cgiInteriorStyle>(TOBZ_INTERIOR_PATTERN);
  to_writer<cgiPatternIndex>(&kPatternIndex);
  // Tells the next begin_image to go back to solid fills first.
  device_state.image_fill = true;
}

void begin_bitmap(const DevColor& mask_color) {
  make_room(Route::kBitmap);
  const bool is_mask = image.mode == ImageMode::kMask;
  // RGB samples bring their own colours. A mask is painted in the request's colour, and a one-bit
  // image in full ink and no ink.
  if (!is_rgb()) to_writer<cgiFillColour>(by_address(psdv_color(is_mask ? mask_color : kFullInk)));
  if (image.mode == ImageMode::kOneBit) to_writer<cgiAuxColour>(by_address(psdv_color(kNoInk)));
  // First corner, opposite corner, then the end of the first row; psdv_imgflush gives its bands in
  // the same order.
  const TobzPoint corners[] = {corner_point(image.corners[0]), corner_point(image.corners[3]),
                               corner_point(image.corners[1])};
  const int16_t size[] = {static_cast<int16_t>(image.width), static_cast<int16_t>(image.height)};
  to_writer<cgiBeginBitmap>(corners, size, by_address(precision()), 1, 1, &kBitmapOrder, is_mask);
}

// A capability file on the search path can ask for samples of other kinds than the writer's.
bool writer_takes_samples() {
  return image.mode != ImageMode::kPens && (!is_rgb() || gxc->image_color_model == DEVMODEL_RGB);
}

int refuse_image() {
  image = {};
  return 1;
}

void store_row(std::span<const uint8_t> samples) {
  const std::span row = std::span(image.rows).subspan(image.rows_collected++ * image.row_bytes, image.row_bytes);
  // The padding is cleared before a mask is inverted, so it turns into 1 bits, which a bitmap does
  // not paint.
  std::fill(std::copy(samples.begin(), samples.end(), row.begin()), row.end(), 0);
  if (image.route != Route::kBitmap) return;
  if (image.mode == ImageMode::kMask) {
    for (uint8_t& byte : row) byte = ~byte;  // a bitmap paints its 0 bits
  }
  // Flushing sets the count back to 0; without it the next row would fall beyond the buffer.
  if (image.rows_collected == image.rows_per_band) psdv_imgflush();
}

}  // namespace

int begin_image(const ImageRequest& request) {
  // An earlier image may still have its bitmap open, which has to end before its state is
  // overwritten.
  drop_image();
  if (device_state.image_fill) reset_fill();
  take_request(request);
  if (!device_state.page_selected || request.width < 1 || request.height < 1) return 0;
  if (request.image_fill) {
    begin_pattern(request.color);
    return 0;
  }
  if (!writer_takes_samples()) return refuse_image();
  // Cropping is a last resort for sizes or corners beyond the writer's range. What is left can
  // still be too large, hence the second test.
  if (!size_fits() || !corners_fit()) {
    if (!crop_to_extent(request)) return 0;
    if (!size_fits() || !corners_fit()) return refuse_image();
  }
  begin_bitmap(request.color);
  return 0;
}

int add_image_row(const ImageRowRequest& request) {
  if (image.route == Route::kNone || request.width != image.source_width) return 1;
  // next_row counts source rows. With first_row 100 and height 50, rows 0 to 99 are skipped below,
  // 100 to 149 are stored, and later ones end here.
  if (image.route == Route::kIgnored || image.next_row - image.first_row >= image.height) return 0;
  if (image.next_row++ < image.first_row) return 0;
  const size_t offset = bytes_of(image.first_column), count = bytes_of(image.width);
  if (request.row.size() < offset + count) return 1;
  store_row(request.row.subspan(offset, count));
  return 0;
}

void psdv_imgflush() {
  if (image.rows_collected == 0) return;
  // Finds a row's place on an edge of the whole image, so neighbouring bands share their border
  // exactly. On an edge 200 long with 100 rows, rows 20 to 40 span 40 to 80, and the next band
  // starts at 80.
  const auto on_edge = [](Point top, Point bottom, int32_t row) {
    const Point edge = bottom - top;
    const auto height = static_cast<float>(image.height);
    return corner_point(top + Point{edge.x / height, edge.y / height} * static_cast<float>(row));
  };
  const std::array<Point, 4>& outer = image.corners;
  const int32_t band_end = image.band_start + image.rows_collected;
  const TobzPoint corners[] = {on_edge(outer[0], outer[2], image.band_start), on_edge(outer[1], outer[3], band_end),
                               on_edge(outer[1], outer[3], image.band_start)};
  const int16_t size[] = {static_cast<int16_t>(image.width), static_cast<int16_t>(image.rows_collected)};
  to_writer<cgiCellArray>(corners, size, by_address(precision()), 1, image.rows.data());
  image.band_start = band_end;
  image.rows_collected = 0;
}

void end_image() {
  // Has to come before drop_image, which clears the rows and would discard a pattern unsent.
  if (image.route == Route::kPattern) send_pattern();
  drop_image();
}

void drop_image() {
  if (image.route == Route::kBitmap) {
    // The last band is seldom full, and its rows must go out before the bitmap ends.
    psdv_imgflush();
    to_writer<cgiEndBitmap>();
  }
  image = {};
}

void reset_fill() {
  device_state.image_fill = false;
  // Without an open picture the flag is enough, as a new picture starts with a solid interior.
  if (!device_state.picture_open) return;
  to_writer<cgiInteriorStyle>(TOBZ_INTERIOR_SOLID);
  to_writer<cgiTransparency>(0);
}
