/*
 * Three streams built on the window and refill of FFs. The reader lends its window straight out of
 * the caller's block, the writer appends to a vector, and the standard stream refuses both ways.
 * With a progress procedure set, the reader cuts its windows short, because it can report only
 * when one runs out.
 */
#include "streams/memory_stream.h"

#include "base/trap.h"

namespace {

constexpr size_t kFirstOutputCapacity = 256;

class FFsBufWriter : public FFs {
 public:
  FFsBufWriter() : FFs(FFS_WRITE) { bytes_.reserve(kFirstOutputCapacity); }

  bool ffsPutc(int byte) override {
    bytes_.push_back(static_cast<uint8_t>(byte));
    return true;
  }

  Bytes data() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A standard stream, which leads nowhere.
class FFsStd : public FFs {
 public:
  FFsStd() : FFs(0) {}

  bool ffsPutc(int) override { return false; }

 private:
  bool refill() override { return false; }
};

BufferInfo buffer_info(Bytes data, size_t position) {
  return {data.data(), static_cast<uint32_t>(data.size()), static_cast<uint32_t>(position)};
}

}  // namespace

void FFsBuf::set_progress(ProgressProc proc) {
  // Gives the unread rest of the window back first, so that the next refill starts at the next
  // unread byte and the new meter decides where it ends.
  next_ -= take_back_window();
  progress_ = ProgressMeter(proc);
}

void FFsBuf::move_to(size_t position) {
  set_window({});
  next_ = position;
}

bool FFsBuf::refill() {
  // For 1000 bytes with a procedure set, the first window holds 10 bytes, and the refill after
  // them reports 1. Without one the whole rest is lent at once.
  const size_t count = std::min(data_.size() - next_, progress_.advance(next_, data_.size()));
  set_window(data_.subspan(next_, count));
  next_ += count;
  return count > 0;
}

Ref<FFs> FFSBUF_New(Bytes data) { return FFS_New<FFsBuf>(data); }

FFs* FFSBUF_NewOut() {
  return trap_guard<FFs*>(nullptr, [] { return FFS_New<FFsBufWriter>().release(); });
}

BufferInfo FFSBUF_BufferInfo(const FFs& stream) {
  if (const auto* reader = dynamic_cast<const FFsBuf*>(&stream)) return buffer_info(reader->data(), reader->position());
  if (const auto* writer = dynamic_cast<const FFsBufWriter*>(&stream)) return buffer_info(writer->data(), 0);
  return {};
}

void FFSBUF_SetProgress(FFs* stream, ProgressProc proc) {
  if (auto* reader = dynamic_cast<FFsBuf*>(stream)) reader->set_progress(proc);
}

Ref<FFs> FFSSTD_New() { return FFS_New<FFsStd>(); }
