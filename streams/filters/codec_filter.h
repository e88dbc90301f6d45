// What the filters over a codec share: the callbacks that join the codec to the stream below.
#pragma once

#include "base/poll.h"
#include "streams/stream.h"

// The base of an encoding filter. A codec's put callback cannot fail, so a refusal of the target is remembered here.
class FFsCodecEncoder : public FFsFilter {
 protected:
  explicit FFsCodecEncoder(FFs* target) : FFsFilter(target, FFS_WRITE) {}

  // The put callback, and the argument that goes with it.
  static void put(int byte, void* arg, void* /*caller*/) {
    auto& filter = *static_cast<FFsCodecEncoder*>(arg);
    poll_work();  // a chain of encoders can expand one byte without bound
    // A trap of the target is a refusal too.
    if (std::exchange(filter.all_written_, false)) filter.all_written_ = filter.below().ffsPutc(byte);
  }
  void* put_argument() { return this; }

  bool all_written() const { return all_written_; }

 private:
  bool all_written_ = true;
};

// Makes a filter, or answers null when its codec could not be made.
template <class Filter, class... Arguments>
Ref<FFs> new_codec_filter(Arguments&&... arguments) {
  Ref<Filter> filter = FFS_New<Filter>(std::forward<Arguments>(arguments)...);
  if (!filter->has_codec()) return nullptr;
  return filter;
}
