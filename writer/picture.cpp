#include "writer/picture.h"

#include <cmath>

namespace {

constexpr double kPointsPerMillimetre = 72 / 25.4;
// Cells larger than this, in device units, are meant to be seen as blocks; smaller ones look better smoothed.
constexpr double kLargestSmoothCell = 3;
constexpr int kMiterLimit = TOBZ_MITER_LIMIT;

// Takes the bitmap's cells, from its next row on, to the file's coordinates.
Transform rows_placement(const Bitmap& bitmap, Point top_left) {
  const auto [p, q, r] = bitmap.corners;
  Point across = vector_in_file(r - p), down = vector_in_file(q - r);
  // Hairlines are often drawn as images, whose corners then fall on the same unit.
  if (across == Point{}) across = down.y || !down.x ? Point{1, 0} : Point{0, 1};
  if (down == Point{}) down = across.x ? Point{0, 1} : Point{1, 0};
  const double columns = bitmap.format.width, rows = bitmap.height, done = bitmap.next_row / rows;
  const Point origin = point_in_file(p, top_left);
  return {across.x / columns, across.y / columns,       down.x / rows,
          down.y / rows,      origin.x + down.x * done, origin.y + down.y * done};
}

Transform tile_placement(const Pattern& pattern, Point top_left) {
  const Point across = vector_in_file(pattern.width_vector), up = vector_in_file(pattern.height_vector);
  const Point origin = point_in_file({}, top_left);
  const double columns = pattern.width, rows = pattern.height;
  return {across.x / columns, across.y / columns, -up.x / rows, -up.y / rows, 1.0 * origin.x, 1.0 * origin.y};
}

bool has_large_cells(const Transform& placement) {
  return std::max(std::hypot(placement.a, placement.b), std::hypot(placement.c, placement.d)) > kLargestSmoothCell;
}

}  // namespace

Picture::Picture(std::string path, const Frame& frame, const LineStyle& line, const FillStyle& fill)
    : file_(std::move(path)),
      top_left_{std::min(frame.low.x, frame.high.x), std::max(frame.low.y, frame.high.y)},
      line_(line),
      fill_(fill),
      path_(top_left_, PathUse::kStroke) {
  // Viewers refuse a picture without area.
  const int width = std::max(1, std::abs(frame.high.x - frame.low.x));
  const int height = std::max(1, std::abs(frame.high.y - frame.low.y));
  frame_box_.add(frame.low);
  frame_box_.add(frame.high);
  // A mark that ends a unit outside may still colour the edge's pixels.
  frame_box_ = frame_box_.grown(1);
  update_shown_box();
  const double points = frame.unit_millimetres * kPointsPerMillimetre;
  file_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""
        << width * points << "pt\" height=\"" << height * points << "pt\" viewBox=\"0 0 " << width << ' ' << height
        << "\">\n<g fill=\"none\" stroke-miterlimit=\"" << kMiterLimit
        << "\" text-rendering=\"geometricPrecision\""
           " style=\"font-kerning:none;font-variant-ligatures:none\">\n";
}

void Picture::finish() {
  end_element();
  clip_.close_groups(file_);
  file_ << "</g>\n</svg>\n";
  file_.commit();
}

// Brings the clip up to date before anything is drawn.
void Picture::prepare() {
  if (!clip_.needs_applying()) return;
  end_element();
  clip_.apply(file_, top_left_);
  update_shown_box();
}

void Picture::update_shown_box() {
  const Box shown = frame_box_.intersection(clip_.box());
  shown_box_ = {{shown.low.x - top_left_.x, top_left_.y - shown.high.y},
                {shown.high.x - top_left_.x, top_left_.y - shown.low.y}};
}

void Picture::end_element() {
  end_path();
  write_held();
  end_text_group();
  end_image();
}

PathData& Picture::other_path(PathUse use, Point start) {
  prepare();
  if (path_is_open_ && path_.use() == use && !ends_before(start)) return path_;
  // A held figure waits for the stroke that may follow it.
  end_path();
  end_text_group();
  end_image();
  path_.restart(use);
  path_is_open_ = true;
  stroke_begin_ = 0;
  element_ink_is_known_ = false;
  return path_;
}

void Picture::end_subpath() {
  if (path_is_open_) path_.end_subpath();
}

void Picture::end_open_stroke(bool attributes_change) {
  // The next stroke begins a subpath of its own, even where this one ended: two ends are not painted as a join.
  path_.end_subpath();
  // A stroke that follows a held figure may be of the figure's path, and then joins the figure instead.
  if (attributes_change || is_holding_) return end_path();
  if (stroke_begin_ != 0) part_from_element();
  stroke_begin_ = path_.steps().view().size();
  stroke_pen_ = path_.pen();
}

// Where the ink of the open element's last stroke comes near that of the strokes before it, or is of the other kind,
// they are written as an element, and the last stroke stays open as one of its own. The ink of an element's first
// stroke is looked at only when another follows it, as most strokes of a document are alone in theirs.
void Picture::part_from_element() {
  path_.end_subpath();
  const std::span<const int> steps = path_.steps().view();
  if (stroke_begin_ >= steps.size() || steps[stroke_begin_] != 'm') return;
  const StrokeShape shape = stroke_shape();
  if (!element_ink_is_known_) {
    const StrokeInk first = stroke_ink(steps.first(stroke_begin_), {}, shape);
    element_ink_ = first.box;
    element_is_sampled_ = is_sampled(first);
    element_ink_is_known_ = true;
  }
  const StrokeInk ink = stroke_ink(steps.subspan(stroke_begin_), stroke_pen_, shape);
  const bool sampled = is_sampled(ink);
  Box reach = ink.box.grown(kLeastInkApart);
  if (sampled) reach = {{-Box::kFar, reach.low.y}, {Box::kFar, reach.high.y}};
  if (!reach.meets(element_ink_) && sampled == element_is_sampled_) {
    if (ink.box.low.x > ink.box.high.x) return;
    element_ink_.add(ink.box.low);
    element_ink_.add(ink.box.high);
    return;
  }
  parted_.assign(steps.begin() + static_cast<std::ptrdiff_t>(stroke_begin_), steps.end());
  path_.buffer().truncate(stroke_begin_);
  write_path(take_path());
  path_.restart_with(parted_, stroke_pen_);
  stroke_begin_ = 0;
  element_ink_ = ink.box;
  element_is_sampled_ = sampled;
}

// Viewers paint a path of level and upright lines, with corners and ends that are square, by its exact boxes, and
// sample others row by row: there what a row of pixels shows depends on every edge that crosses the row. So a stroke
// joins only an element of its own kind, and a sampled one only where no row of pixels meets both.
bool Picture::is_sampled(const StrokeInk& ink) const {
  return !ink.is_level_and_upright || line_.cap == TOBZ_CAP_ROUND || line_.join == TOBZ_JOIN_ROUND ||
         line_.join == TOBZ_JOIN_BEVEL;
}

// The stroke as it is written: a width without its fraction is written half a unit wider, and none as one unit.
StrokeShape Picture::stroke_shape() const {
  return {(line_.width > 1 ? line_.width + 0.5 : 1.0) / 2, line_.cap, line_.join, kMiterLimit};
}

void Picture::end_path() {
  if (!path_is_open_) return;
  if (path_.use() == PathUse::kStroke && stroke_begin_ != 0) part_from_element();
  path_is_open_ = false;
  write_path(take_path());
}

void Picture::write_path(PathElement& element) {
  const bool is_stroke = path_.use() == PathUse::kStroke;
  // A path that lies wholly outside what the picture shows is left out. Most paths begin where they are seen.
  if (!shown_box_.holds(element.origin) && !can_be_seen(element, is_stroke ? stroke_reach() : 0)) return;
  if (is_stroke) return write_stroke(element);
  write_figure(element);
}

// Whether the element's box, grown by its paint's reach, meets what the picture shows.
bool Picture::can_be_seen(const PathElement& element, int reach) const {
  return steps_box(element.steps.view()).grown(reach).meets(shown_box_);
}

// How far the paint of a stroke may reach beyond its points, in whole units and one more: the written width is half a
// unit wider than the one sent, and a miter may reach out to the limit of ten half widths.
int Picture::stroke_reach() const { return (std::max(line_.width, 1) + 1) * kMiterLimit / 2 + 1; }

// The open path, ended, in the file's terms. Its buffer becomes finished_'s, and path_ gets the one that was there.
PathElement& Picture::take_path() {
  path_.end_subpath();
  finished_.steps.swap(path_.buffer());
  finished_.shape_start = path_.shape_start();
  finished_.origin = path_.origin();
  return finished_;
}

void Picture::write_stroke(PathElement& stroke) {
  stroke.attributes = stroke_attributes();
  stroke.joined_attributes = {};
  if (join_held(stroke)) return;
  write_held();
  shapes_.write(file_, stroke);
}

// Writes the held figure and the stroke as one element, if the stroke is of the figure's own path. Fill, then stroke,
// is the order in which one element is painted.
bool Picture::join_held(const PathElement& stroke) {
  if (!is_holding_ || held_.steps != stroke.steps) return false;
  is_holding_ = false;
  held_.joined_attributes = stroke.attributes;
  shapes_.write(file_, held_);
  return true;
}

// Holds the figure back, in case its stroke follows, unless a pattern paints it. A figure held before is written first.
void Picture::write_figure(PathElement& figure) {
  write_held();
  // Most figures are painted in their colour, and need not ask for a placement.
  if (fill_.patterned) {
    if (const std::optional<Transform> placement = pattern_placement()) {
      return write_patterned_figure(figure, *placement);
    }
  }
  held_.take(figure);
  held_.attributes = fill_attributes();
  held_.joined_attributes = {};
  is_holding_ = true;
}

// A pattern lies still in the file's space, where a translated copy of its figure would find another part of it. So
// the figure is written in full, and never joins its stroke.
void Picture::write_patterned_figure(const PathElement& figure, const Transform& placement) {
  file_ << "<path d=\"";
  write_path_text(file_, figure.steps.view());
  file_ << '"';
  if (fill_.even_odd) file_ << " fill-rule=\"evenodd\"";
  write_pattern_fill(placement);
}

void Picture::write_held() {
  if (is_holding_) shapes_.write(file_, held_);
  is_holding_ = false;
}

const Attributes& Picture::stroke_attributes() {
  if (stroke_style_ == line_) return stroke_attributes_;
  std::string& text = stroke_text_;
  text = " stroke=\"";
  text.append(OutputFile::color_text(line_.color).data(), OutputFile::kColorLength) += '"';
  // Widths arrive without their fraction, which is much of a thin line. The middle of the unit is the best guess.
  if (line_.width > 1) text.append(" stroke-width=\"").append(std::to_string(line_.width)).append(".5\"");
  if (line_.cap == TOBZ_CAP_ROUND) text += " stroke-linecap=\"round\"";
  if (line_.cap == TOBZ_CAP_SQUARE) text += " stroke-linecap=\"square\"";
  if (line_.join == TOBZ_JOIN_ROUND) text += " stroke-linejoin=\"round\"";
  if (line_.join == TOBZ_JOIN_BEVEL) text += " stroke-linejoin=\"bevel\"";
  stroke_style_ = line_;
  stroke_attributes_ = Attributes::of(text);
  return stroke_attributes_;
}

const Attributes& Picture::fill_attributes() {
  const FillPaint paint{fill_.color, fill_.even_odd};
  if (fill_paint_ != paint) {
    fill_paint_ = paint;
    fill_text_ = fill_.even_odd ? " fill-rule=\"evenodd\" fill=\"" : " fill=\"";
    fill_text_.append(OutputFile::color_text(fill_.color).data(), OutputFile::kColorLength) += '"';
    fill_attributes_ = Attributes::of(fill_text_);
  }
  return fill_attributes_;
}

// Where the pattern's cells go, if the figure is to be painted with a usable pattern.
std::optional<Transform> Picture::pattern_placement() const {
  const Pattern& pattern = fill_.pattern;
  if (!fill_.patterned || pattern.height == 0 || pattern.index != fill_.pattern_index) return std::nullopt;
  const Transform placement = tile_placement(pattern, top_left_);
  if (!placement.is_invertible()) return std::nullopt;
  return placement;
}

// Ends the figure with the pattern as its paint.
void Picture::write_pattern_fill(const Transform& placement) {
  const Pattern& pattern = fill_.pattern;
  CellFormat format{pattern.width, true, {fill_.auxiliary_color, fill_.color}};
  if (fill_.transparent) format.palette[0].reset();
  const bool is_new = pattern != written_pattern_ || format != written_pattern_format_;
  pattern_id_ += is_new;
  file_ << " fill=\"url(#p" << pattern_id_ << ")\"/>\n";
  if (is_new) {
    written_pattern_ = pattern;
    written_pattern_format_ = format;
    write_pattern(placement);
  }
}

void Picture::write_pattern(const Transform& placement) {
  const Pattern& pattern = written_pattern_;
  const CellFormat& format = written_pattern_format_;
  file_ << "<pattern id=\"p" << pattern_id_ << "\" patternUnits=\"userSpaceOnUse\"";
  file_.attribute("width", pattern.width).attribute("height", pattern.height);
  file_.attribute("patternTransform", placement) << '>';
  begin_png(format, pattern.height);
  for (int row = 0; row < pattern.height; ++row) png_->add_row(&pattern.cells[row * format.stride()]);
  end_png(format, placement);
  file_ << "/></pattern>\n";
}

void Picture::draw_text(Point origin, std::string_view text, const Font& font, const TextStyle& style) {
  if (!is_visible(text, font, style)) return;
  prepare();
  if (!text_group_ || text_group_->height != style.shape.height || text_group_->color != style.color ||
      text_group_->font_attributes != font.attributes()) {
    end_element();
    text_group_ = TextGroup{font.attributes(), style.shape.height, style.color};
    file_ << "<g" << font.attributes();
    file_.attribute("font-size", style.shape.font_size()).attribute("fill", style.color) << ">\n";
  }
  write_text(file_, point_in_file(origin, top_left_), text, font, style);
}

void Picture::end_text_group() {
  if (text_group_) file_ << "</g>\n";
  text_group_.reset();
}

void Picture::draw_rows(Bitmap& bitmap, const uint8_t* cells, int count) {
  count = std::min(count, bitmap.height - bitmap.next_row);
  if (count <= 0 || bitmap.format.width <= 0) return;
  prepare();
  if (!png_) {
    image_placement_ = rows_placement(bitmap, top_left_);
    if (!image_placement_.is_invertible()) return;
    end_element();
    image_format_ = bitmap.format;
    begin_png(bitmap.format, bitmap.height - bitmap.next_row);
  }
  for (int row = 0; row < count; ++row) png_->add_row(cells + row * bitmap.format.stride());
  bitmap.next_row += count;
}

void Picture::end_image() {
  if (!png_) return;
  end_png(image_format_, image_placement_);
  file_.attribute("transform", image_placement_) << "/>\n";
}

void Picture::begin_png(const CellFormat& format, int rows) {
  file_ << "<image xlink:href=\"";
  png_ = std::make_unique<EmbeddedPng>(file_, format, rows);
}

// Leaves the element open for more attributes. One unit of its space is one cell.
void Picture::end_png(const CellFormat& format, const Transform& placement) {
  png_->finish();
  file_ << '"';
  file_.attribute("width", format.width).attribute("height", png_->rows()) << " preserveAspectRatio=\"none\"";
  if (has_large_cells(placement)) file_ << " image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\"";
  png_.reset();
}
