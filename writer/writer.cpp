/*
 * Carries out the calls that the slot table passes on, and keeps the state between them. Opening
 * settles how files are named, beginning a picture's body creates the picture, and ending it
 * finishes the file and tells the host. Line, fill and text attributes live in the writer, while
 * clips, paths and images go to the current picture and are dropped when there is none. The first
 * error is held until it is cleared, and a failure lets the picture go, so that the drawing calls
 * after it do nothing.
 */
#include "writer/writer.h"

#include <cmath>
#include "runtime/text.h"

namespace {

// Far beyond any use, yet small enough that no product of attributes overflows.
constexpr double kLargestFactor = 1e4;

// NaN needs a case of its own, as std::clamp() would hand it back unchanged. Otherwise 1e9 becomes
// 1e4 and -1e9 becomes -1e4.
double bounded(double factor) { return std::isnan(factor) ? 0 : std::clamp(factor, -kLargestFactor, kLargestFactor); }

template <typename Entry, typename Source, typename Convert>
void fill_table(TextTable<Entry>& table, int first, int count, const Source* values, Convert convert) {
  // A negative start drops the whole call, as it would index before the array.
  if (first < 0) return;
  // Cuts off what would run past the table's end. A start at or beyond the end makes the count
  // zero or negative, and the loop then copies nothing.
  count = std::min(count, TOBZ_TEXT_TABLE_SIZE - first);
  for (int i = 0; i < count; ++i) table.entries[first + i] = convert(values[i]);
}

}  // namespace

// ---- Opening, closing and errors ----

int16_t Writer::open(const char* output_name, const char*, int, uintptr_t open_word, HostStatus*) {
  close();
  // Without an open word the callbacks are null, which is why each is tested before it is called.
  host_ = open_word ? *reinterpret_cast<const TobzOutput*>(open_word) : TobzOutput{};
  // A name from the host goes before the one in the call. If both are empty, names_ stays unset
  // and begin_body() raises a sequence error.
  const std::string_view name = text_or_empty(host_.name ? host_.name : output_name);
  if (name.empty()) return TOBZ_ERROR_CREATE;
  names_ = PictureNames{std::string(name), host_.name_is_plain != 0};
  pictures_written_ = 0;
  return 0;
}

// A picture still under way is dropped here without finish() or a report to the host. A raised
// error outlives this.
void Writer::close() {
  picture_.reset();
  names_.reset();
}

// With no error, `error` is left untouched and only `found` is written. Asking does not clear the
// error.
void Writer::inquire_error(const int32_t*, int32_t* found, int16_t* error) noexcept {
  *found = error_ != 0;
  if (!error_) return;
  error[0] = error_;
  error[1] = error_slot_;
}

// Keeps the first error, so that one that follows from it cannot hide the cause or its slot.
void Writer::raise(int error, int slot) {
  if (error_) return;
  error_ = static_cast<int16_t>(error);
  error_slot_ = static_cast<int16_t>(slot);
}

void Writer::out_of_memory(int slot) {
  raise(TOBZ_ERROR_NO_MEMORY, slot);
  picture_.reset();
}

// The report comes before the reset because it reads the path and the error from picture_, which
// must exist here.
void Writer::fail_picture(int error, int slot) {
  raise(error, slot);
  report_picture();
  picture_.reset();
}

void Writer::report_picture() {
  const OutputFile& file = picture_->file();
  if (host_.finished) host_.finished(host_.data, page_, file.path().c_str(), file.error());
}

// ---- Pictures ----

void Writer::begin_picture(const char* name) {
  picture_.reset();
  // The count goes up only for pictures finished without error: after two of them, the number
  // passed here is 3.
  page_ = page_number(text_or_empty(name), pictures_written_ + 1);
}

void Writer::set_extent(const TobzPoint* rectangle) noexcept {
  frame_.low = to_point(rectangle[0]);
  frame_.high = to_point(rectangle[1]);
}

void Writer::set_scaling(int16_t mode, const double* factor) noexcept {
  // Any other mode, or a factor that is zero, negative or NaN, leaves the earlier unit in place.
  if (mode == TOBZ_SCALING_METRIC && *factor > 0) frame_.unit_millimetres = bounded(*factor);
}

void Writer::begin_body() {
  picture_.reset();
  // An outline or bitmap left open by the last picture must not catch the runs and cells of this
  // one.
  outline_ = Outline::kNone;
  bitmap_.reset();
  if (!names_) return raise(TOBZ_ERROR_SEQUENCE, cgiBeginPictureBody);
  std::string path = names_->path(page_, pictures_written_ == 0);
  // The host is asked before the Picture is made. If it refuses, picture_ stays null and the
  // page's drawing calls pass without effect.
  if (host_.may_write && !host_.may_write(host_.data, path.c_str())) {
    return raise(TOBZ_ERROR_CREATE, cgiBeginPictureBody);
  }
  picture_ = std::make_unique<Picture>(std::move(path), frame_, line_, fill_);
  if (picture_->file().error()) fail_picture(TOBZ_ERROR_CREATE, cgiBeginPictureBody);
}

void Writer::end_picture() {
  if (!picture_) return;
  // The error is looked at after finish(), so that a failure while finishing is reported too.
  picture_->finish();
  if (picture_->file().error()) return fail_picture(TOBZ_ERROR_WRITE, cgiEndPicture);
  report_picture();
  picture_.reset();
  ++pictures_written_;
}

// ---- Paths ----

// Calls draw(sink) with whatever takes runs at present, once the run has been begun there.
template <typename Draw>
void Writer::add_run(Point start, Draw draw) {
  if (!picture_) return;
  const auto add_to = [&](auto& sink) {
    sink.begin_run(start);
    draw(sink);
  };
  // Runs between the begin and end of a clip region shape that region and are not painted.
  if (outline_ == Outline::kClipRegion) return add_to(region_shape_);
  add_to(picture_->path(run_use(), start));
}

void Writer::polyline(int16_t count, const TobzPoint* points) {
  // The first point only starts the run, so five points give four lines and a single point gives
  // none.
  if (count < 2) return;
  add_run(to_point(points[0]), [&](auto& sink) { sink.lines_to(points + 1, count - 1); });
}

void Writer::poly_bezier(const int16_t* count, const TobzPoint* points, const int16_t*) {
  const int curves = curves_in(*count);
  if (curves == 0) return;
  add_run(to_point(points[0]), [&](auto& sink) { sink.curves_to(points + 1, curves); });
}

void Writer::begin_figure() {
  // Ends the path before the figure, so that its runs do not become part of the figure.
  if (picture_) picture_->end_path();
  outline_ = Outline::kFigure;
}

void Writer::end_figure() {
  if (picture_) picture_->end_path();
  outline_ = Outline::kNone;
}

void Writer::new_region() {
  if (!picture_) return;
  if (outline_ == Outline::kClipRegion) return region_shape_.end_subpath();
  picture_->end_subpath();
}

// ---- Clipping ----

void Writer::set_clip_rectangle(const TobzPoint* rectangle) {
  if (picture_) picture_->clip().define_rectangle(to_point(rectangle[0]), to_point(rectangle[1]));
}

void Writer::enable_clip_rectangle(int on) noexcept {
  if (picture_) picture_->clip().enable(Clip::kRectangleLevel, on != 0);
}

void Writer::begin_clip_region(const int16_t* region) {
  outline_ = Outline::kClipRegion;
  region_ = *region;
  region_shape_.clear();
}

void Writer::end_clip_region() {
  if (outline_ != Outline::kClipRegion) return;
  outline_ = Outline::kNone;
  // The fill rule in force when the region ends is the one that counts, not that at its beginning.
  region_shape_.set_even_odd(fill_.even_odd);
  // The rectangle has a level among the regions' numbers, and a region with that number would
  // replace it.
  if (picture_ && region_ != Clip::kRectangleLevel) picture_->clip().define(region_, region_shape_);
}

void Writer::enable_clip_region(const int16_t* region, const int16_t* state) noexcept {
  if (picture_ && *region != Clip::kRectangleLevel) picture_->clip().enable(*region, *state == TOBZ_REGION_ON);
}

// ---- Text ----

void Writer::set_font_list(int16_t count, const char* const* names) {
  fonts_.clear();
  for (int i = 0; i < count; ++i) fonts_.emplace_back(text_or_empty(names[i]));
}

// Indices count from one: of three fonts, 3 gives fonts_[2], while 0 and 4 give the default font.
const Font& Writer::font(int index) const {
  return index >= 1 && index <= std::ssize(fonts_) ? fonts_[index - 1] : default_font_;
}

void Writer::select_font(const int16_t* index) noexcept {
  font_index_ = *index;
  // Choosing a font switches both tables off, so a table has to be selected after the font it is
  // for. The entries stay.
  text_.codes.selected = text_.widths.selected = false;
}

void Writer::set_expansion(const double* expansion) noexcept { text_.shape.expansion = bounded(*expansion); }

void Writer::set_spacing(const double* spacing) noexcept { text_.shape.spacing = bounded(*spacing); }

void Writer::set_orientation(const TobzPoint* vectors) noexcept {
  text_.shape.up = to_point(vectors[0]);
  text_.shape.base = to_point(vectors[1]);
}

void Writer::set_width_table(const int16_t* table, int first, const int16_t* count, const TobzValue* widths) {
  if (*table != TOBZ_TEXT_TABLE) return;
  fill_table(text_.widths, first, *count, widths, [](const TobzValue& width) { return width.integer; });
}

void Writer::set_code_table(int16_t table, int, int first, const int16_t* count, const uint16_t* codes) {
  if (table == TOBZ_TEXT_TABLE) fill_table(text_.codes, first, *count, codes, std::identity());
}

void Writer::draw_text(const TobzPoint* origin, int, const char* text) {
  if (picture_) picture_->draw_text(to_point(*origin), text_or_empty(text), font(font_index_), text_);
}

// Size, direction and font come from the arguments, and text_ lends only its code table, so the
// current attributes are neither used nor changed. It needs no picture. Glyphs of 500 and 250
// thousandths give a width of 750.
void Writer::inquire_text_extent(const TobzPoint*, const double* expansion, const double* spacing,
                                 const int16_t* height, const TobzPoint* orientation, int, const int16_t*,
                                 const TobzTextRecord* record, int, const TobzPoint* origin, const char* text,
                                 TobzPoint* answer) {
  const std::string_view characters = text_or_empty(text);
  double width = 0;
  for (const char character : characters) width += text_.glyph(font(record->font_index), character).width;
  const TextShape shape{*height, bounded(*expansion), bounded(*spacing), to_point(orientation[0]),
                        to_point(orientation[1])};
  text_extent(shape, to_point(*origin), width, characters.size(), answer);
}

// ---- Images ----

std::optional<Bitmap> Writer::make_bitmap(const TobzPoint* corners, const int16_t* size, int precision,
                                          bool transparent) const {
  if (precision != TOBZ_CELLS_RGB && precision != TOBZ_CELLS_ONE_BIT) return std::nullopt;
  CellFormat format{size[0], precision == TOBZ_CELLS_ONE_BIT, {fill_.color, fill_.auxiliary_color}};
  // Cells of the auxiliary colour, the second palette entry, then have no colour.
  if (transparent) format.palette[1].reset();
  return Bitmap{{to_point(corners[0]), to_point(corners[1]), to_point(corners[2])}, format, size[1]};
}

void Writer::begin_bitmap(const TobzPoint* corners, const int16_t* size, const int16_t* precision, int16_t, int16_t,
                          const int16_t*, int16_t transparent) {
  end_bitmap();
  bitmap_ = make_bitmap(corners, size, *precision, transparent != 0);
}

void Writer::cell_array(const TobzPoint* corners, const int16_t* size, const int16_t* precision, int16_t,
                        const uint8_t* cells) {
  std::optional<Bitmap> alone = make_bitmap(corners, size, *precision, fill_.transparent);
  if (!picture_ || !alone) return;
  // Cells of the same width and depth as the open bitmap are taken as its next rows: eight calls
  // of 8 rows fill one of 64. Their own corners are then not used.
  if (bitmap_ && bitmap_->format.width == alone->format.width && bitmap_->format.one_bit == alone->format.one_bit) {
    return picture_->draw_rows(*bitmap_, cells, size[1]);
  }
  // Other cells make an image of their own, so the one under way is ended first and theirs right
  // after its rows.
  picture_->end_image();
  picture_->draw_rows(*alone, cells, size[1]);
  picture_->end_image();
}

void Writer::end_bitmap() {
  if (picture_) picture_->end_image();
  bitmap_.reset();
}

void Writer::set_pattern(const int16_t* index, const int16_t* width, const int16_t* height, const int16_t* precision,
                         const uint8_t* cells) {
  Pattern& pattern = fill_.pattern;
  // The height stays zero until the cells are in place, so a pattern that is refused, or an
  // assign() that throws, does not leave the old height beside other cells.
  pattern.height = 0;
  if (*width <= 0 || *height <= 0 || *precision != TOBZ_CELLS_ONE_BIT) return;
  pattern.cells.assign(cells, cells + CellFormat{*width, true, {}}.stride() * *height);
  pattern.index = *index;
  pattern.width = *width;
  pattern.height = *height;
}

void Writer::set_pattern_size(const TobzPoint* vectors) noexcept {
  fill_.pattern.height_vector = to_point(vectors[0]);
  fill_.pattern.width_vector = to_point(vectors[1]);
}
