#include "streams/masked_stream.h"

#include <algorithm>

#include "base/trap.h"
#include "runtime/numeric.h"

namespace {

ProgressProc shared_progress = nullptr;

// Positions are the source's own, so a segment ends at the right byte even when TBCP drops some.
class FFsMask : public FFs {
 public:
  FFsMask(FFs* source, std::vector<ByteRange> segments)
      : FFs(FFS_READ), source_(Ref<FFs>::share(source)), segments_(std::move(segments)), starts_{0} {
    for (const ByteRange& segment : segments_) starts_.push_back(starts_.back() + segment.length);
  }

  void ffsSetTBCP(bool on) override {
    settle_loan();
    source_->ffsSetTBCP(on);
  }

  bool ffsIsSeekable() const override { return true; }
  int64_t ffsLength() override { return starts_.back(); }
  int64_t ffsTell() override { return starts_[current_] + position_ + lent_ - buffered(); }

  bool ffsSeek(int64_t offset, FFsWhence whence) override {
    const int64_t wanted = offset + (whence == FFS_SEEK_SET ? 0 : whence == FFS_SEEK_END ? ffsLength() : ffsTell());
    const int64_t target = std::clamp<int64_t>(wanted, 0, ffsLength());
    const size_t index = std::upper_bound(starts_.begin(), starts_.end() - 1, target) - starts_.begin() - 1;
    move_to(index, target - starts_[index]);
    ended_ = false;
    return target == wanted;
  }

 private:
  const ByteRange& segment() const { return segments_[current_]; }

  // Our window is lent by the source: it is the first `lent_` bytes of the source's own window. The source learns how
  // many of them were read only when the loan is settled, at the next refill or before the source is told anything
  // else. So at every moment:
  //   during a loan, the source's window begins at `position_` of the current segment, and `lent_ - buffered()` of
  //   its bytes have been read;
  //   without a loan, `lent_` is 0 and `position_` is that of the next byte;
  //   `source_in_place_` says that the source stands at `position_`, so that reading on needs no seek.
  // Only the next four functions change these three.

  // Ends the loan: the source consumes what was read, and what was not is given back.
  void settle_loan() {
    lent_ -= take_back_window();
    source_->consume(lent_);
    position_ += std::exchange(lent_, 0);
  }

  // Drops the loan, for a place that the source must be sought to.
  void move_to(size_t index, int64_t position) {
    set_window({});
    lent_ = 0;
    current_ = index;
    position_ = position;
    source_in_place_ = false;
  }

  // The source's bytes from the position on, and `position_` set to where they begin, which is later when TBCP has
  // dropped some. None where a header has promised more than the file holds.
  Bytes source_window() {
    const int64_t offset = segment().offset + position_;
    if (!source_in_place_ && !source_->ffsSeek(offset, FFS_SEEK_SET)) {
      const int64_t length = source_->ffsLength();
      if (length < 0 || offset < length) ERR_Trap("FFsMask", ERR_BADDATA);
      return {};
    }
    source_in_place_ = true;
    const Bytes bytes = source_->window();
    if (!bytes.empty()) position_ = std::min(source_->ffsTell() - segment().offset, segment().length);
    return bytes;
  }

  bool lend(Bytes bytes) {
    lent_ = std::min<int64_t>(bytes.size(), segment().length - position_);
    if (shared_progress) lent_ = std::min(lent_, 1 + segment().length * std::ssize(segments_) / 100);
    set_window(bytes.first(lent_));
    return true;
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
      move_to(current_ + 1, 0);
    }
    return true;
  }

  // A source that ends within a segment ends the data for good, as the end of the data always does; only a seek
  // reads on.
  bool refill() override {
    settle_loan();
    report_progress();
    while (!ended_ && find_open_segment()) {
      const Bytes bytes = source_window();
      if (bytes.empty())
        ended_ = true;
      else if (position_ < segment().length)
        return lend(bytes);
    }
    return false;
  }

  Ref<FFs> source_;
  std::vector<ByteRange> segments_;
  std::vector<int64_t> starts_;  // of each segment in this stream, and then its length
  size_t current_ = 0;
  int64_t position_ = 0;  // in the current segment: of the window during a loan, else of the next byte
  int64_t lent_ = 0;      // the window's size during a loan
  bool source_in_place_ = false;
  bool ended_ = false;  // the source ended before the segments did
  int last_percent_ = -1;
};

}  // namespace

Ref<FFs> FFSMASK_New(FFs* source, std::vector<ByteRange> segments) {
  if (!source->ffsIsReadable() || !source->ffsIsSeekable() || segments.empty()) return nullptr;
  return FFS_New<FFsMask>(source, std::move(segments));
}

void FFSMASK_SetProgress(ProgressProc proc) { shared_progress = proc; }
