// Built twice: with the filter's memory layer, and with libjpeg's own (LIBRARY_MEMORY_LAYER).
#include "streams/codecs/jpeg.h"

#include <vek/utility.h>

#include "base/poll.h"
#include "base/scope_exit.h"
#include "base/trap.h"
#include "streams/filters/dct_filter.h"
#include "tests/streams/codecs/codec_support.h"

#ifndef LIBRARY_MEMORY_LAYER
#include "streams/codecs/jpeg_memory.h"
#endif

namespace {

// The samples depend only on the size: random_bytes has to return the same bytes for the same
// count, or EncodesLikeCjpeg would compare two different images.
std::string cjpeg(const std::string& options, int width, int height, int colors) {
  return run_tool("cjpeg " + options + " in",
                  netpbm(colors == 1 ? "P5" : "P6", width, height, random_bytes(width * height * colors)));
}

// The last `count` bytes of the image, which are its samples.
std::string djpeg(const std::string& jpeg, size_t count) {
  const std::string image = run_tool("djpeg -pnm in", jpeg);
  return image.substr(image.size() - count);
}

Ref<FFs> decoder(const Ref<FFs>& source) { return FFSJPEG_New(source.get(), 0, 0, 0, FFS_READ); }
// The Ref to the source is gone once this returns, so the filter has to hold a reference of its
// own.
Ref<FFs> decoder(const std::string& jpeg) { return decoder(FFS_New<ChunkedSource>(jpeg)); }

std::string encode(const std::string& samples, int columns, int rows, int colors) {
  const Ref<StringTarget> target = FFS_New<StringTarget>();
  const Ref<FFs> filter = FFSJPEG_New(target.get(), columns, rows, colors, FFS_WRITE);
  filter->ffsWrite(as_bytes(samples).data(), samples.size());
  EXPECT_TRUE(filter->finish());
  return target->text;
}

// The code of the trap that reading to the end raises, or 0.
int trap_of_reading(const Ref<FFs>& stream) {
  // Flushing a stream opened for reading reads it to its end, which is what brings out a trap
  // here.
  const auto trap = HeldHandler(ERR_StandardHandler).run([&] { stream->ffsFlush(); });
  return trap ? trap->info.code : 0;
}

// Gives a progressive image another size.
std::string claiming_size(std::string jpeg, int size) {
  auto* const frame = reinterpret_cast<uint8_t*>(&jpeg[jpeg.find("\xFF\xC2")]);
  // FF C2 starts the frame header of a progressive image; two bytes of length and one of precision
  // follow, then height and width. Multiplying by 0x10001 puts the size into both: 1000 becomes 03
  // E8 03 E8. The size must stay below 65536, and the image must be progressive, or find() has no
  // match.
  store_unsigned(frame + 5, 4, ByteOrder::kHighFirst, uint32_t{0x10001} * size);
  return jpeg;
}

// Serves a text and then traps, or takes a few bytes and then traps.
class Breaking : public FFs {
 public:
  explicit Breaking(std::string text) : FFs(FFS_READ | FFS_WRITE), text_(std::move(text)) {
    // The window points into text_, so it can be set only once the member holds the text. Reading
    // past it calls refill(), which traps.
    set_window(as_bytes(text_));
  }

  bool ffsPutc(int) override { return refill(); }

 private:
  bool refill() override { ERR_Trap("test", ERR_BADSIZE); }

  std::string text_;
};

TEST(Jpeg, DecodesLikeDjpegAndStopsBehindTheEndMarker) {
  const struct {
    const char* options;
    int colors;
  } kinds[] = {{"", 1}, {"", 3}, {"-restart 1", 3}, {"-progressive -sample 1x1", 3}};
  for (const auto& [options, colors] : kinds) {
    std::string jpeg = cjpeg(options, 37, 21, colors);
    // Goes in right behind the two-byte start marker. The length of 6 counts itself and four
    // bytes, among them a false end marker, FF D9, at which a decoder that merely searches for the
    // marker would stop.
    jpeg.insert(2, std::string("\xFF\xFE\0\6\xFF\xD9..", 8));  // a comment to skip
    const std::string samples = djpeg(jpeg, 37 * 21 * colors);
    for (const size_t chunk : {1, 7, 4096}) {
      const Ref<FFs> source = FFS_New<ChunkedSource>(jpeg + "next", chunk);
      const Ref<FFs> filter = decoder(source);
      EXPECT_TRUE(rest_of(*filter) == samples) << options;
      EXPECT_EQ(rest_of(*source), "next") << options;
    }
  }
}

TEST(Jpeg, EncodesLikeCjpeg) {
  for (const int colors : {1, 3})
    EXPECT_TRUE(encode(random_bytes(37 * 21 * colors), 37, 21, colors) == cjpeg("", 37, 21, colors));
  for (const int colors : {2, 4}) {
    // The netpbm helper has no format for two or four colors, so these make a round trip instead.
    // The samples are all equal because a flat block comes back exactly from this lossy coding.
    const std::string flat(64 * colors, '\x40');
    EXPECT_EQ(rest_of(*decoder(encode(flat, 8, 8, colors))), flat);
  }
  // Seven of fourteen samples are one row of two. finish() still succeeds, but the code must not
  // carry an end marker.
  EXPECT_EQ(encode("one row", 7, 2, 1).find("\xFF\xD9"), std::string::npos);
}

TEST(Jpeg, CopesWithDamageAndEarlyClosing) {
  const std::string jpeg = cjpeg("", 64, 64, 1);
  EXPECT_EQ(rest_of(*decoder(jpeg.substr(0, jpeg.size() / 2))).size(), 64 * 64u);
  EXPECT_EQ(trap_of_reading(decoder("not an image")), ERR_BADDATA);
  EXPECT_EQ(trap_of_reading(decoder("")), ERR_BADDATA);

  const Ref<FFs> source = FFS_New<ChunkedSource>(jpeg);
  // This decoder closes after one byte and, unlike the fax decoder, leaves the rest of its data in
  // the source.
  EXPECT_NE(decoder(source)->ffsGetc(), FFS_EOF);
  EXPECT_GT(rest_of(*source).size(), jpeg.size() / 2);
}

TEST(Jpeg, PassesOnTheFailuresOfItsStreams) {
  // The source's own code has to come through; a cut-off image without a trap would decode to its
  // full size, as in the test above.
  EXPECT_EQ(trap_of_reading(decoder(FFS_New<Breaking>(cjpeg("", 64, 64, 1).substr(0, 900)))), ERR_BADSIZE);
  for (const Ref<FFs>& target : {Ref<FFs>(FFS_New<Breaking>("")), Ref<FFs>(FFS_New<StringTarget>(9))}) {
    const Ref<FFs> filter = FFSJPEG_New(target.get(), 1, 1, 1, FFS_WRITE);
    // The write may trap at once or just fill a buffer. Either way finish() must answer false and
    // not trap.
    trap_guard(false, [&] { return filter->ffsPutc(0); });
    EXPECT_FALSE(filter->finish());
  }
}

TEST(Jpeg, RefusesVastImagesAndCanBeCancelledInLargeOnes) {
  const std::string jpeg = cjpeg("-progressive", 8, 8, 1);
  EXPECT_EQ(trap_of_reading(decoder(claiming_size(jpeg, 65000))), ERR_BADDATA);
  EXPECT_FALSE(FFSJPEG_New(FFS_New<StringTarget>().get(), INT32_MAX, 1, 4, FFS_WRITE));

  const auto trap_when_cancelled = [&](int size) {
    // The callback asks for cancellation at the first poll. It is process-wide, so it is taken out
    // again before returning, which works because HeldHandler catches the trap.
    poll_reset([] { return 1; });
    const auto trap = HeldHandler(ERR_StandardHandler).run([&] { decoder(claiming_size(jpeg, size))->ffsPeek(); });
    poll_reset(nullptr);
    return trap ? trap->info.code : 0;
  };
  constexpr int kNearlyAllThatFits = 11560;
  EXPECT_EQ(trap_when_cancelled(kNearlyAllThatFits), ERR_CANCELLED);  // before the first row

  const Ref<FFs> under_way = decoder(claiming_size(jpeg, 1000));
  // Peeking makes this decoder take its memory. The limit is shared, so the near-maximal image is
  // now refused with ERR_BADDATA before it gets as far as a poll. Once the flush has finished the
  // smaller image, it fits again, although under_way is still open.
  under_way->ffsPeek();
  EXPECT_EQ(trap_when_cancelled(kNearlyAllThatFits), ERR_BADDATA);
  under_way->ffsFlush();
  EXPECT_EQ(trap_when_cancelled(kNearlyAllThatFits), ERR_CANCELLED);
}

TEST(Jpeg, CanBeSwitchedOffByTheHost) {
  const Ref<FFs> stream = FFS_New<Breaking>("");
  // Ends with 0, which leaves JPEG switched on for later tests. The stream traps on use, so
  // opening a filter must not touch it.
  for (const uint32_t refuse : {1, 0}) {
    UTSetRefuseJpeg(refuse);
    for (const uint32_t mode : {FFS_READ, FFS_WRITE}) EXPECT_EQ(!FFSJPEG_New(stream.get(), 1, 1, 1, mode), refuse);
  }
}

TEST(Jpeg, CodecServesBytesAndResumesItsCallerAfterAnError) {
  const auto get = [](void* source, void*) { return static_cast<FFs*>(source)->ffsGetc(); };
  const Ref<FFs> source = FFS_New<ChunkedSource>(encode("@@", 2, 1, 1) + "not an image");
  // The attempts share one source, so a failed JpgDecInit must not have read from it. The
  // successful decoder stops behind its image, which leaves "not an image" for the second one.
  JpgDecoder* const codec =
      make_after_failures([&](auto alloc) { return JpgDecInit(get, source.get(), alloc, std::free, nullptr); });
  for (const int expected : {0x40, 0x40, JPG_END}) EXPECT_EQ(JpgDecGet(codec), expected);
  JpgDecEnd(codec);

  // Both are static because an automatic variable changed between setjmp and longjmp has no
  // reliable value after the jump.
  static std::jmp_buf on_error;
  static JpgDecoder* failing;
  if (setjmp(on_error) == 0) {
    failing = JpgDecInit(get, source.get(), std::malloc, std::free, &on_error);
    JpgDecGet(failing);
    ADD_FAILURE() << "the call came back";
  }
  JpgDecAbort(failing);
}

TEST(Jpeg, HoldsALargeProgressiveImageInATemporaryFileWhereItCan) {
#ifdef LIBRARY_MEMORY_LAYER
  const bool uses_files = false;
#else
  const bool uses_files = true;
  EXPECT_EQ(jpeg_mem_init(nullptr), 1000000);  // naming the layer is what links it into this program
#endif
  const ScratchFolder scratch;
  const std::string folder = scratch.path() + "/a-name-that-is-too-long-for-the-field-that-libjpeg-has-for-it";
  std::filesystem::create_directory(folder);
  UTSetTempDirectory(folder.c_str());
  const ScopeExit reset([] { UTSetTempDirectory(nullptr); });
  // The coefficients of a progressive image are held for all scans: 810000 of two bytes each,
  // about 1.6 million bytes, more than the 1000000 that jpeg_mem_init answers.
  const std::string jpeg = cjpeg("-progressive -quality 20", 900, 900, 1);

  const Ref<FFs> filter = decoder(jpeg);
  filter->ffsPeek();
  EXPECT_EQ(!std::filesystem::is_empty(folder), uses_files);
  EXPECT_TRUE(rest_of(*filter) == djpeg(jpeg, 900 * 900));
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // Without the folder the file cannot be created, and the image is refused. libjpeg's own layer
  // needs no file and still decodes it.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(trap_of_reading(decoder(jpeg)), uses_files ? ERR_BADDATA : 0);
}

}  // namespace
