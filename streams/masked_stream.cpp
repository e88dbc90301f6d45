#include "streams/masked_stream.h"

#include <algorithm>

#include "base/trap.h"
#include "runtime/numeric.h"

namespace {

ProgressProc shared_progress = nullptr;

// The window is lent by the source, which is told only at the next refill how much of it was used. Positions are the
// source's own, so a segment ends at the right byte even when TBCP drops some.
class FFsMask : public FFs {
 public:
  FFsMask(FFs* source, std::vector<ByteRange> segments)
      : FFs(FFS_READ), source_(Ref<FFs>::share(source)), segments_(std::move(segments)), starts_{0} {
    for (const ByteRange& segment : segments_) starts_.push_back(starts_.back() + segment.length);
  }

  void ffsSetTBCP(bool on) override {
    lent_ -= take_back_window();
    settle_with_source();
    source_->ffsSetTBCP(on);
  }

  bool ffsIsSeekable() const override { return true; }
  int64_t ffsLength() override { return starts_.back(); }
  int64_t ffsTell() override { return starts_[current_] + position_ + lent_ - buffered(); }

  bool ffsSeek(int64_t offset, FFsWhence whence) override {
    const int64_t wanted = offset + (whence == FFS_SEEK_SET ? 0 : whence == FFS_SEEK_END ? ffsLength() : ffsTell());
    const int64_t target = std::clamp<int64_t>(wanted, 0, ffsLength());
    set_window({});
    lent_ = 0;
    current_ = std::upper_bound(starts_.begin(), starts_.end() - 1, target) - starts_.begin() - 1;
    position_ = target - starts_[current_];
    source_in_place_ = false;
    return target == wanted;
  }

 private:
  const ByteRange& segment() const { return segments_[current_]; }

  void settle_with_source() {
    source_->consume(lent_);
    position_ += std::exchange(lent_, 0);
  }

  void report_progress() {
    if (!shared_progress) return;
    const float step = 100.0f / segments_.size();
    const float part = segment().length > 0 ? static_cast<float>(position_) / segment().length : 0;
    const int percent = saturate<int>(current_ * step + part * step);
    if (std::exchange(last_percent_, percent) != percent) shared_progress(percent);
  }

  // Moves on from a finished segment. Answers false after the last.
  bool find_open_segment() {
    while (position_ >= segment().length) {
      if (current_ + 1 == segments_.size()) return false;
      ++current_;
      position_ = 0;
      source_in_place_ = false;
    }
    return true;
  }

  // The source's bytes from the position on; none where a header has promised more than the file holds.
  Bytes source_window() {
    const int64_t offset = segment().offset + position_;
    if (!source_in_place_ && !source_->ffsSeek(offset, FFS_SEEK_SET)) {
      const int64_t length = source_->ffsLength();
      if (length < 0 || offset < length) ERR_Trap("FFsMask", ERR_BADDATA);
      return {};
    }
    source_in_place_ = true;
    return source_->window();
  }

  bool refill() override {
    settle_with_source();
    report_progress();
    while (find_open_segment()) {
      const Bytes bytes = source_window();
      position_ = bytes.empty() ? segment().length : std::min(source_->ffsTell() - segment().offset, segment().length);
      if (bytes.empty()) return false;
      if (position_ < segment().length) return lend(bytes);
    }
    return false;
  }

  bool lend(Bytes bytes) {
    lent_ = std::min<int64_t>(bytes.size(), segment().length - position_);
    if (shared_progress) lent_ = std::min(lent_, 1 + segment().length * std::ssize(segments_) / 100);
    set_window(bytes.first(lent_));
    return true;
  }

  Ref<FFs> source_;
  std::vector<ByteRange> segments_;
  std::vector<int64_t> starts_;  // of each segment in this stream, and then its length
  size_t current_ = 0;
  int64_t position_ = 0;  // of the window in the segment
  int64_t lent_ = 0;      // the window's size
  bool source_in_place_ = false;
  int last_percent_ = -1;
};

}  // namespace

Ref<FFs> FFSMASK_New(FFs* source, std::vector<ByteRange> segments) {
  if (!source->ffsIsReadable() || !source->ffsIsSeekable() || segments.empty()) return nullptr;
  return FFS_New<FFsMask>(source, std::move(segments));
}

void FFSMASK_SetProgress(ProgressProc proc) { shared_progress = proc; }
