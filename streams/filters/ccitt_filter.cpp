#include "streams/filters/ccitt_filter.h"

#include "base/budget.h"
#include "streams/filters/codec_filter.h"

namespace {

uint8_t inversion_for(const CcittParams& params) { return params.black_is_1 ? 0xFF : 0; }

// CCITTFaxDecode.
class FFsCcitt : public FFsFilter {
 public:
  FFsCcitt(FFs* source, const CcittParams& params)
      : FFsFilter(source, FFS_READ),
        inversion_(inversion_for(params)),
        codec_(CitDecInit(put, this, charged_alloc, charged_free, params), CitDecEnd) {}

  bool has_codec() const { return codec_ != nullptr; }

 private:
  static void put(int byte, void* arg, void* /*caller*/) {
    auto& filter = *static_cast<FFsCcitt*>(arg);
    filter.queue_.push_back(static_cast<uint8_t>(byte ^ filter.inversion_));
  }

  bool refill() override {
    queue_.clear();
    while (queue_.empty() && codec_ && !CitDecEnded(codec_.get())) {
      const int byte = below().ffsGetc();
      if (byte == FFS_EOF) break;
      CitDecIn(codec_.get(), byte);
    }
    set_window(queue_);
    return !queue_.empty();
  }

  // Whoever reads the source next must find it behind the end marks. After a purge nobody does, and a string that the
  // source reads may be gone already.
  bool ffsClose() override {
    if (!OBJ_IsPurging()) ffsFlush();
    return true;
  }

  const uint8_t inversion_;
  std::unique_ptr<CitDecoder, decltype(&CitDecEnd)> codec_;
  ChargedVector<uint8_t> queue_;  // the rows that one byte of code completed
};

class FFsCcittEncoder : public FFsCodecEncoder {
 public:
  FFsCcittEncoder(FFs* target, const CcittParams& params)
      : FFsCodecEncoder(target),
        inversion_(inversion_for(params)),
        codec_(CitEncInit(put, put_argument(), charged_alloc, charged_free, params)) {}

  bool has_codec() const { return codec_ != nullptr; }

  bool ffsPutc(int byte) override {
    if (!codec_) return false;
    CitEncIn(codec_, byte ^ inversion_);
    return all_written();
  }

 private:
  bool ffsClose() override {
    if (codec_) CitEncEnd(std::exchange(codec_, nullptr));
    return all_written();
  }

  const uint8_t inversion_;
  CitEncoder* codec_;  // ended by ffsClose, which every stream gets before it is destroyed
};

}  // namespace

Ref<FFs> FFSCCITT_New(FFs* below, CcittParams& params, uint32_t mode) {
  if (params.columns == 0) params.columns = CcittParams().columns;
  return mode & FFS_READ ? new_codec_filter<FFsCcitt>(below, params) : new_codec_filter<FFsCcittEncoder>(below, params);
}
