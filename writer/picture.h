// One SVG document in the making. Elements are written as their calls arrive and stay open for as long as more may
// join them: strokes in one style, a figure, an image, or a group of texts in one style. At most one is open, and
// whatever else is drawn next closes it, so the file is well-formed after any sequence of calls. A path is collected
// before it is written, and a filled one is held back until the next element ends: when that is a stroke of the same
// path, which is how a glyph of an embedded font arrives, the two become one element with both paints.
//
// Strokes that follow one another in the same attributes and clip are subpaths of one element, as the dashes of a line
// arrive: a path's stroke is the union of its subpaths' strokes, so it paints what they would one by one. But a pixel
// at the edge of two strokes is blended twice where they are painted apart and once where they are one path, so a
// stroke joins only where its ink lies clear, by more than a pixel, of the ink already in the element. Figures are not
// joined so, since their windings would add up where they overlap.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "writer/clip.h"
#include "writer/embedded_png.h"
#include "writer/shapes.h"
#include "writer/stroke_ink.h"
#include "writer/text.h"

struct Frame {
  Point low;
  Point high;
  double unit_millimetres = 25.4 / 72;
};

struct LineStyle {
  int width = 1;
  Rgb color;
  int cap = TOBZ_CAP_BUTT;
  int join = TOBZ_JOIN_MITER;

  bool operator==(const LineStyle&) const = default;
};

struct Pattern {
  int index = 0;
  int width = 0;
  int height = 0;  // 0: no pattern is defined
  std::vector<uint8_t> cells;
  Point height_vector;
  Point width_vector;

  bool operator==(const Pattern&) const = default;
};

struct FillStyle {
  Rgb color;
  Rgb auxiliary_color{255, 255, 255};
  bool transparent = false;
  bool even_odd = true;
  bool patterned = false;
  int pattern_index = 0;
  Pattern pattern;
};

// An image whose rows are arriving.
struct Bitmap {
  std::array<Point, 3> corners;  // P, Q and R
  CellFormat format;
  int height = 0;
  int next_row = 0;
};

class Picture {
 public:
  // The styles are the writer's, and are read when an element ends.
  Picture(std::string path, const Frame& frame, const LineStyle& line, const FillStyle& fill);

  const OutputFile& file() const { return file_; }
  Clip& clip() { return clip_; }

  // Where a stroke element that holds this many letters and numbers of steps would begin another subpath, it ends
  // instead: the runs and strokes that a document draws in one style would otherwise all be held at once, while an
  // element so long is never placed again by reference.
  static constexpr size_t kMostStrokeLettersAndNumbers = size_t{1} << 16;
  // The ink of a stroke must lie further than this from the element's, in units, for the stroke to join it. Five units
  // of the usual 1/400 inch are more than a pixel at 96 pixels an inch, and so at any finer scale: no pixel is then
  // covered by both.
  static constexpr int kLeastInkApart = 4;

  // The open path if it is of this use, else a new one, for a run that starts at a point.
  PathData& path(PathUse use, Point start) {
    if (path_is_open_ && path_.use() == use && !clip_.needs_applying() && !ends_before(start)) return path_;
    return other_path(use, start);
  }
  // The open path, if it is of this use and nothing is to be done before a run goes on in it: then path() would answer
  // it for a run that goes on where the last ended.
  PathData* open_path(PathUse use) {
    return path_is_open_ && path_.use() == use && !clip_.may_need_applying() ? &path_ : nullptr;
  }
  bool has_open_stroke() const { return path_is_open_ && path_.use() == PathUse::kStroke; }
  void end_subpath();
  void end_path();
  // Marks where a stroke ends, before the attributes of the next arrive. Whether they change says whether the element
  // ends too.
  void end_stroke(bool attributes_change) {
    if (has_open_stroke()) end_open_stroke(attributes_change);
  }

  void draw_text(Point origin, std::string_view text, const Font& font, const TextStyle& style);

  // Draws the next rows of the bitmap. They join the open image, so end_image() must separate bitmaps.
  void draw_rows(Bitmap& bitmap, const uint8_t* cells, int count);
  void end_image();

  void finish();

 private:
  // What the fill attributes of a figure are made from.
  struct FillPaint {
    Rgb color;
    bool even_odd;

    bool operator==(const FillPaint&) const = default;
  };

  struct TextGroup {
    std::string font_attributes;
    int height;
    Rgb color;
  };

  PathData& other_path(PathUse use, Point start);
  void end_open_stroke(bool attributes_change);
  void part_from_element();
  bool is_sampled(const StrokeInk& ink) const;
  StrokeShape stroke_shape() const;
  void write_path(PathElement& element);
  bool ends_before(Point start) const {
    return path_.use() == PathUse::kStroke && path_.steps().view().size() >= kMostStrokeLettersAndNumbers &&
           !path_.continues_at(start);
  }
  void prepare();
  void end_element();
  void end_text_group();
  void update_shown_box();
  bool can_be_seen(const PathElement& element, int reach) const;
  int stroke_reach() const;
  PathElement& take_path();
  void write_stroke(PathElement& stroke);
  bool join_held(const PathElement& stroke);
  void write_figure(PathElement& figure);
  void write_patterned_figure(const PathElement& figure, const Transform& placement);
  void write_held();
  // The attributes that the style gives. They are made again only when it changes, and stay as they are until the
  // next are asked for: after the element that holds them is written.
  const Attributes& stroke_attributes();
  const Attributes& fill_attributes();
  std::optional<Transform> pattern_placement() const;
  void write_pattern_fill(const Transform& placement);
  void write_pattern(const Transform& placement);
  void begin_png(const CellFormat& format, int rows);
  void end_png(const CellFormat& format, const Transform& placement);

  OutputFile file_;
  Point top_left_;
  Box frame_box_;  // what the picture shows, in device space
  Box shown_box_;  // what it shows within the clip, in the file's space
  const LineStyle& line_;
  const FillStyle& fill_;
  Clip clip_;

  // What every path of a glyph reads, from here to shapes_, lies together, in as few lines of the processor's cache as
  // it fills: the interpreter's work between one glyph and the next leaves few of them there.
  //
  // Three buffers of steps serve every path of the picture, and each of these owns one of them at any time. path_
  // collects the open path. When it ends, its buffer trades places with finished_'s, which then holds the path in the
  // file's terms while it is written; a figure that is held trades places once more, with held_. So the buffers keep
  // their room from one path to the next, and ending a path allocates nothing once they have grown.
  PathData path_;
  bool path_is_open_ = false;
  bool is_holding_ = false;  // held_ waits for its stroke
  // Of an open stroke element: where the steps of its last stroke begin.
  size_t stroke_begin_ = 0;
  std::unique_ptr<EmbeddedPng> png_;  // of the open image
  std::optional<TextGroup> text_group_;
  PathElement finished_;
  PathElement held_;  // a figure, in case the stroke of its path follows
  // The attributes last made, and the styles that they are of: most paths have the style of the one before.
  std::optional<LineStyle> stroke_style_;
  Attributes stroke_attributes_;  // of stroke_text_
  std::optional<FillPaint> fill_paint_;
  Attributes fill_attributes_;  // of fill_text_
  ShapeMemory shapes_;

  std::string stroke_text_;
  std::string fill_text_;
  // Of an open stroke element: where the pen was when its last stroke began, and the box and kind of the ink of the
  // strokes before, once a second has made them matter.
  Point stroke_pen_;
  bool element_ink_is_known_ = false;
  Box element_ink_;
  bool element_is_sampled_ = false;
  std::vector<int> parted_;  // the steps of a stroke that begins an element of its own, while the last is written
  CellFormat image_format_;
  Transform image_placement_{};

  int pattern_id_ = 0;  // of the last pattern written, which is described by the next two
  Pattern written_pattern_;
  CellFormat written_pattern_format_;
};
