// The writer's context: the attributes in force, the picture being written, and a member function for each slot that
// does something. <vek/writer.h> says what the slots mean, and slots.cpp which function serves which.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "writer/picture.h"
#include "writer/picture_names.h"

class Writer {
 public:
  // To be called after each slot: they turn a failure into a pending error and give the picture up.
  void check_output(int slot) {
    if (picture_ && picture_->file().error()) fail_picture(TOBZ_ERROR_WRITE, slot);
  }
  void out_of_memory(int slot);
  // One of these goes with each slot that may change what open_path() answers, which is all but the runs that go on in
  // the open path and the slots that only keep a value or answer one. Such a slot forgets the open path as it begins;
  // a run that does not go on finds it again when it ends, and after any other slot the next run takes the longer
  // route, which finds it too.
  void find_open_path() { open_path_ = open_path(); }
  void forget_open_path() { open_path_ = nullptr; }

  int16_t open(const char* output_name, const char* first_name, int zero, uintptr_t open_word, HostStatus* status);
  void close();
  // Slots that are declared noexcept only keep a value or answer one: they can neither fail nor write.
  void inquire_error(const int32_t* wanted, int32_t* found, int16_t* error) noexcept;
  void clear_error() noexcept { error_ = 0; }

  void begin_picture(const char* name);
  void set_extent(const TobzPoint* rectangle) noexcept;
  void set_scaling(int16_t mode, const double* factor) noexcept;
  void begin_body();
  void end_picture();

  void polyline(int16_t count, const TobzPoint* points);
  void poly_bezier(const int16_t* count, const TobzPoint* points, const int16_t* degree);
  // Most runs of a page go on where the last ended, in the open path, where drawing them can neither fail nor write.
  // These draw such a run and answer true, or answer false with nothing done; polyline() and poly_bezier() draw any.
  bool goes_on_with_lines(int16_t count, const TobzPoint* points) noexcept {
    PathData* const path = open_path_;
    return path && count >= 2 && path->goes_on_with_lines(points, count - 1);
  }
  bool goes_on_with_curves(const int16_t* count, const TobzPoint* points, const int16_t*) noexcept {
    PathData* const path = open_path_;
    const int curves = curves_in(*count);
    return path && curves > 0 && path->goes_on_with_curves(points, curves);
  }
  void begin_figure();
  void end_figure();
  void new_region();
  void set_line_width(const int16_t* width) { set_line(&LineStyle::width, int{*width}); }
  void set_line_color(const TobzColor* color) { set_line(&LineStyle::color, to_rgb(*color)); }
  void set_line_cap(int16_t cap) { set_line(&LineStyle::cap, int{cap}); }
  void set_line_join(int16_t join) { set_line(&LineStyle::join, int{join}); }
  // Whether a line attribute that arrives now is only kept, as no stroke is open for it to end.
  bool only_keeps_line_attribute() const noexcept { return !picture_ || !picture_->has_open_stroke(); }
  void set_fill_color(const TobzColor* color) noexcept { fill_.color = to_rgb(*color); }
  void set_fill_rule(int rule) noexcept { fill_.even_odd = rule == TOBZ_FILL_EVEN_ODD; }
  void set_interior_style(int style) noexcept { fill_.patterned = style == TOBZ_INTERIOR_PATTERN; }

  void set_clip_rectangle(const TobzPoint* rectangle);
  void enable_clip_rectangle(int on) noexcept;
  void begin_clip_region(const int16_t* region);
  void end_clip_region();
  void enable_clip_region(const int16_t* region, const int16_t* state) noexcept;

  void set_font_list(int16_t count, const char* const* names);
  void select_font(const int16_t* index) noexcept;
  void set_height(const int16_t* height) noexcept { text_.shape.height = *height; }
  void set_expansion(const double* expansion) noexcept;
  void set_spacing(const double* spacing) noexcept;
  void set_orientation(const TobzPoint* vectors) noexcept;
  void set_text_color(const TobzColor* color) noexcept { text_.color = to_rgb(*color); }
  void set_width_table(const int16_t* table, int first, const int16_t* count, const TobzValue* widths);
  void select_width_table(const int16_t* table) noexcept { text_.widths.selected = *table == TOBZ_TEXT_TABLE; }
  void set_code_table(int16_t table, int kind, int first, const int16_t* count, const uint16_t* codes);
  void select_code_table(int16_t table) noexcept { text_.codes.selected = table == TOBZ_TEXT_TABLE; }
  void draw_text(const TobzPoint* origin, int is_final, const char* text);
  void inquire_text_extent(const TobzPoint* extent, const double* expansion, const double* spacing,
                           const int16_t* height, const TobzPoint* orientation, int text_path, const int16_t* precision,
                           const TobzTextRecord* record, int zero, const TobzPoint* origin, const char* text,
                           TobzPoint* answer);

  void set_auxiliary_color(const TobzColor* color) noexcept { fill_.auxiliary_color = to_rgb(*color); }
  void set_transparency(int on) noexcept { fill_.transparent = on != 0; }
  void begin_bitmap(const TobzPoint* corners, const int16_t* size, const int16_t* precision, int16_t packed,
                    int16_t banded, const int16_t* order, int16_t transparent);
  void cell_array(const TobzPoint* corners, const int16_t* size, const int16_t* precision, int16_t packed,
                  const uint8_t* cells);
  void end_bitmap();
  void set_pattern(const int16_t* index, const int16_t* width, const int16_t* height, const int16_t* precision,
                   const uint8_t* cells);
  void set_pattern_size(const TobzPoint* vectors) noexcept;
  void select_pattern(const int16_t* index) noexcept { fill_.pattern_index = *index; }

  // A picture cannot hold PostScript, so every escape is declined.
  void inquire_escape(int /*escape*/, int16_t* answer) noexcept { *answer = 0; }

 private:
  enum class Outline { kNone, kFigure, kClipRegion };

  void raise(int error, int slot);
  void fail_picture(int error, int slot);
  void report_picture();
  // The whole curves of a run of `count` points, the first of which is its start.
  static int curves_in(int16_t count) { return count < 4 ? 0 : (count - 1) / 3; }
  template <typename Draw>
  void add_run(Point start, Draw draw);
  PathData* open_path() {
    if (!picture_ || outline_ == Outline::kClipRegion) return nullptr;
    return picture_->open_path(run_use());
  }
  // What the runs drawn now outline outside a clip region: a figure's area, or else a stroke.
  PathUse run_use() const { return outline_ == Outline::kFigure ? PathUse::kArea : PathUse::kStroke; }
  // The attributes of a stroke arrive before its runs, so they mark where the one before it ended. The open stroke is
  // drawn with the attributes in force, and ends before they change.
  template <typename Value>
  void set_line(Value LineStyle::*attribute, const Value& value) {
    if (picture_) picture_->end_stroke(line_.*attribute != value);
    line_.*attribute = value;
  }
  const Font& font(int index) const;
  std::optional<Bitmap> make_bitmap(const TobzPoint* corners, const int16_t* size, int precision,
                                    bool transparent) const;

  // What the slots of every glyph read comes first, in two lines of the processor's cache.
  LineStyle line_;
  FillStyle fill_;
  std::unique_ptr<Picture> picture_;
  Outline outline_ = Outline::kNone;  // what runs are for
  // What open_path() answered after the last run that did not go on, or none after another slot that may change what
  // it answers. A run tests this one word rather than the picture, the outline, the path and the clip.
  PathData* open_path_ = nullptr;
  int16_t error_ = 0;
  int16_t error_slot_ = 0;

  std::optional<PictureNames> names_;  // while the writer is open
  TobzOutput host_{};
  int pictures_written_ = 0;
  int page_ = 0;
  Frame frame_;
  TextStyle text_;
  std::vector<Font> fonts_;
  Font default_font_{"Helvetica"};
  int font_index_ = 0;

  int region_ = 0;
  ClipShape region_shape_;
  std::optional<Bitmap> bitmap_;
};
