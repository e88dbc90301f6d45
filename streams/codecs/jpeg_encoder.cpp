/*
 * Gathers sample bytes into rows, has libjpeg compress each full row, and hands the result to the
 * put callback through a small buffer. JpgEncInit checks the sizes and starts the image, JpgEncIn
 * feeds it, and either JpgEncEnd or JpgEncAbort frees it. After one failure the guard lets no more
 * compression calls through.
 */
#include <array>

#include "base/budget.h"
#include "streams/codecs/jpeg.h"
#include "streams/codecs/jpeg_guard.h"

namespace {

// Indexed by components - 1. Two components have no colour space of their own, so they are stored
// unconverted.
constexpr std::array<J_COLOR_SPACE, 4> kSpaceOfComponents = {JCS_GRAYSCALE, JCS_UNKNOWN, JCS_RGB, JCS_CMYK};
constexpr size_t kBufferSize = 256;

}  // namespace

struct JpgEncoder : JpgCodec {
 public:
  JpgEncoder(CodecHeap codec_heap, CodecPut put, void* argument, const std::jmp_buf* on_error, size_t row_size)
      : JpgCodec(codec_heap, argument, on_error), put_(put), row_size_(row_size), row_(heap.array<JSAMPLE>(row_size)) {
    record_.err = guard.manager();
    record_.client_data = this;
  }
  // Does nothing for a record that was never created: record_ starts zeroed, so the library finds
  // no memory manager to free.
  ~JpgEncoder() { jpeg_destroy_compress(&record_); }

  bool complete() const { return row_ != nullptr; }

  bool start(int width, int height, int components);
  bool add_byte(uint8_t byte);
  void finish();

 private:
  static JpgEncoder& of(j_compress_ptr record) { return *static_cast<JpgEncoder*>(record->client_data); }

  void install_destination();
  void pass_on(size_t count);

  const CodecPut put_;
  jpeg_compress_struct record_{};
  jpeg_destination_mgr destination_{};
  std::array<JOCTET, kBufferSize> buffer_{};
  const size_t row_size_;
  CodecArray<JSAMPLE> row_;
  size_t row_position_ = 0;
  const Charge working_memory_{jpeg_working_bytes(row_size_)};
};

void JpgEncoder::install_destination() {
  destination_.init_destination = [](j_compress_ptr record) { of(record).pass_on(0); };
  destination_.empty_output_buffer = [](j_compress_ptr record) -> boolean {
    of(record).pass_on(kBufferSize);
    return TRUE;
  };
  destination_.term_destination = [](j_compress_ptr record) {
    // With 56 bytes still free, the first 200 are left to send.
    of(record).pass_on(kBufferSize - record->dest->free_in_buffer);
  };
  record_.dest = &destination_;
}

// Hands the first bytes of the buffer to the callback and starts the buffer again.
void JpgEncoder::pass_on(size_t count) {
  guard.leave([&] {
    for (size_t i = 0; i < count; ++i) put_(buffer_[i], arg, this);
  });
  destination_.next_output_byte = buffer_.data();
  destination_.free_in_buffer = kBufferSize;
}

bool JpgEncoder::start(int width, int height, int components) {
  return guard.enter([&] {
    // This clears the record except for err and client_data, so the destination can be installed
    // only afterwards.
    jpeg_create_compress(&record_);
    install_destination();
    record_.image_width = width;
    record_.image_height = height;
    record_.input_components = components;
    record_.in_color_space = kSpaceOfComponents[components - 1];
    jpeg_set_defaults(&record_);
    jpeg_start_compress(&record_, TRUE);
  });
}

bool JpgEncoder::add_byte(uint8_t byte) {
  row_[row_position_++] = byte;
  if (row_position_ < row_size_) return true;
  // Reset before the write, so that bytes after a failed row still land inside row_.
  row_position_ = 0;
  JSAMPROW row = row_.get();
  return guard.enter([&] { jpeg_write_scanlines(&record_, &row, 1); });
}

void JpgEncoder::finish() {
  // The library raises an error if rows are missing, so a partial image is left unfinished.
  if (record_.next_scanline == record_.image_height) guard.enter([this] { jpeg_finish_compress(&record_); });
}

JpgEncoder* JpgEncInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, const std::jmp_buf* on_error,
                       int width, int height, int components) {
  // Bounding the width also keeps width * components small. An excessive height is left for
  // jpeg_start_compress to reject.
  if (width < 1 || width > JPEG_MAX_DIMENSION || height < 1) return nullptr;
  if (components < 1 || components > std::ssize(kSpaceOfComponents)) return nullptr;
  auto codec = own_codec(new_codec<JpgEncoder>({alloc, free}, put, arg, on_error, width * components));
  return codec && codec->start(width, height, components) ? codec.release() : nullptr;
}

int JpgEncIn(JpgEncoder* codec, int byte) {
  if (codec->add_byte(static_cast<uint8_t>(byte))) return 0;
  codec->guard.resume_caller();
  return JPG_ERROR;
}

// The temporary owner lives to the end of the statement, so the codec is freed even if finish
// raises a trap again.
void JpgEncEnd(JpgEncoder* codec) { own_codec(codec)->finish(); }

void JpgEncAbort(JpgEncoder* codec) { own_codec(codec).reset(); }
