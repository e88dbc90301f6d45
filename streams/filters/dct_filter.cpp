/*
 * Joins a JPEG codec to the stream below, decoding one row per refill() and encoding byte by byte.
 * Both classes own their codec through a pointer whose deleter aborts it, while ffsClose()
 * releases it to the matching End call instead. A codec that has failed is destroyed at once, and
 * the later calls recognise this by a null codec_.
 */
#include "streams/filters/dct_filter.h"

#include <vek/utility.h>

#include "base/budget.h"
#include "base/trap.h"
#include "streams/codecs/jpeg.h"
#include "streams/filters/codec_filter.h"

namespace {

[[noreturn]] void bad_data() { ERR_Trap("FFsJpeg", ERR_BADDATA); }

bool switched_off_by_host() {
  int32_t value = 0;
  uint32_t size = sizeof value;
  // A query that does not answer 0 leaves the filters on.
  return UTGetGlobalOption(UTOPT_DISABLE_DCT, &value, &size) == 0 && value != 0;
}

// DCTDecode.
class FFsJpeg : public FFsFilter {
 public:
  explicit FFsJpeg(FFs* source)
      : FFsFilter(source, FFS_READ),
        codec_(JpgDecInit(get, source, charged_alloc, charged_free, nullptr), JpgDecAbort) {}

  bool has_codec() const { return codec_ != nullptr; }

 private:
  static int get(void* source, void* /*caller*/) { return static_cast<FFs*>(source)->ffsGetc(); }

  bool refill() override {
    if (!codec_) return false;
    auto codec = std::move(codec_);  // so that a failure of either kind aborts it
    const std::optional<Bytes> row = JpgDecGetRow(codec.get());
    if (!row) bad_data();
    // Reached only when the row came through. After a failure codec_ stays null, so a further
    // refill() reports the end of the data and ffsClose() has nothing to finish.
    codec_ = std::move(codec);
    set_window(*row);
    return !row->empty();
  }

  bool ffsClose() override {
    set_window({});  // it lies in the codec
    if (codec_) JpgDecEnd(codec_.release());
    return true;
  }

  std::unique_ptr<JpgDecoder, decltype(&JpgDecAbort)> codec_;
};

class FFsJpegEncoder : public FFsCodecEncoder {
 public:
  FFsJpegEncoder(FFs* target, int columns, int rows, int colors)
      : FFsCodecEncoder(target),
        codec_(JpgEncInit(put, put_argument(), charged_alloc, charged_free, nullptr, columns, rows, colors),
               JpgEncAbort) {}

  bool has_codec() const { return codec_ != nullptr; }

  bool ffsPutc(int byte) override {
    if (codec_ && JpgEncIn(codec_.get(), byte) != JPG_ERROR) return all_written();
    // Aborted before the trap, so that ffsClose() does not try to finish a broken image. Further
    // bytes find no codec and trap as well.
    codec_.reset();
    bad_data();
  }

 private:
  bool ffsClose() override {
    // Ending the codec can still send output through put(), so all_written() is asked only
    // afterwards.
    if (codec_) JpgEncEnd(codec_.release());
    return all_written();
  }

  std::unique_ptr<JpgEncoder, decltype(&JpgEncAbort)> codec_;
};

}  // namespace

Ref<FFs> FFSJPEG_New(FFs* below, int columns, int rows, int colors, uint32_t mode) {
  if (switched_off_by_host()) return nullptr;
  return mode & FFS_READ ? new_codec_filter<FFsJpeg>(below)
                         : new_codec_filter<FFsJpegEncoder>(below, columns, rows, colors);
}
