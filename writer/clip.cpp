/*
 * Records clip shapes as steps, and turns the enabled levels into nested SVG groups that refer to
 * clip paths. The open groups form a stack of ids in level order, so a change at one level also
 * closes and reopens those inside it. Setters mark the clip as touched only when something may
 * differ, and apply() clears the mark.
 */
#include "writer/clip.h"

void ClipShape::write(OutputFile& file, Point top_left) const {
  PathData data(top_left, PathUse::kArea);
  for (const auto& [verb, points] : steps_) {
    switch (verb) {
      case Verb::kRun: data.begin_run(points[0]); break;
      case Verb::kLine: data.line_to(points[0]); break;
      case Verb::kCurve: data.curve_to(points[0], points[1], points[2]); break;
      case Verb::kEndSubpath: data.end_subpath(); break;
    }
  }
  // Ends a last subpath that was not ended by a step, as with the corners from define_rectangle().
  data.end_subpath();
  file << "<path d=\"";
  data.write(file);
  file << (even_odd_ ? "\" clip-rule=\"evenodd\"/>" : "\"/>");
}

// A curve lies within the hull of its points.
Box ClipShape::box() const {
  Box box;
  for (const auto& [verb, points] : steps_) {
    // The points a step does not use are (0, 0), and would stretch the box to the origin if they
    // were counted.
    const size_t count = verb == Verb::kCurve ? 3 : verb == Verb::kEndSubpath ? 0 : 1;
    for (size_t i = 0; i < count; ++i) box.add(points[i]);
  }
  return box;
}

void Clip::define(int level, const ClipShape& shape) {
  if (!is_level(level)) return;
  // The level may now hold another shape, so define_rectangle() must not take its remembered
  // corners for the current ones and return early.
  if (level == kRectangleLevel) rectangle_.reset();
  levels_[level].shape = shape;
  size_t held = 0;
  for (const Level& each : levels_) held += each.shape.capacity();
  if (held > kMostClipSteps) throw std::bad_alloc();
  touched_ = true;
}

// The filter sends the whole clip whenever it may have changed, and mostly it has not: what stays as it was leaves the
// clip untouched, so that no comparison follows.
void Clip::define_rectangle(Point low, Point high) {
  if (rectangle_ == std::pair{low, high}) return;
  rectangle_ = {low, high};
  ClipShape& shape = levels_[kRectangleLevel].shape;
  shape.clear();
  shape.begin_run(low);
  for (const Point corner : {Point{high.x, low.y}, high, Point{low.x, high.y}}) shape.line_to(corner);
  touched_ = true;
}

void Clip::enable(int level, bool on) noexcept {
  if (!is_level(level) || levels_[level].on == on) return;
  levels_[level].on = on;
  touched_ = true;
}

bool Clip::matches_open_groups() const {
  auto open = open_ids_.begin();
  for (const Level& level : levels_) {
    if (level.on && (open == open_ids_.end() || *open++ != level.written_id || !is_written(level))) return false;
  }
  return open == open_ids_.end();
}

// Keeps the outermost groups that still fit. With 4, 5, 6 open and a new shape at the second
// level, it closes 6 and 5, defines and opens 7, then reopens 6 from its old definition, which
// leaves 4, 7, 6.
void Clip::apply(OutputFile& file, Point top_left) {
  size_t depth = 0;
  box_ = Box::everything();
  for (Level& level : levels_) {
    if (!level.on) continue;
    box_ = box_.intersection(level.shape.box());
    const bool written = is_written(level);
    if (!written || depth == open_ids_.size() || open_ids_[depth] != level.written_id) {
      close_groups(file, depth);
      if (!written) write_definition(level, file, top_left);
      open_ids_.push_back(level.written_id);
      file << "<g clip-path=\"url(#c" << level.written_id << ")\">\n";
    }
    ++depth;
  }
  close_groups(file, depth);
  touched_ = false;
}

void Clip::write_definition(Level& level, OutputFile& file, Point top_left) {
  level.written_shape = level.shape;
  // A new definition takes a new id, so groups already in the file keep the clip they refer to.
  // Ids start at 1, as 0 means never written.
  level.written_id = ++last_id_;
  file << "<clipPath id=\"c" << level.written_id << "\">";
  level.shape.write(file, top_left);
  file << "</clipPath>\n";
}

void Clip::close_groups(OutputFile& file, size_t keep) {
  for (; open_ids_.size() > keep; open_ids_.pop_back()) file << "</g>\n";
}
