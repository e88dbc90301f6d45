#include <algorithm>
#include <array>
#include <utility>

#include "base/budget.h"
#include "base/poll.h"
#include "streams/codecs/jpeg.h"
#include "streams/codecs/jpeg_guard.h"

namespace {

constexpr std::array<JOCTET, 2> kEndOfImage = {0xFF, JPEG_EOI};

// What all decoders hold now. A document can keep any number of them open, each in the middle of its image.
uint64_t coefficient_bytes_held = 0;

uint64_t coefficient_bytes(const jpeg_decompress_struct& record) {
  uint64_t blocks = 0;
  for (const jpeg_component_info& component : std::span(record.comp_info, record.num_components)) {
    blocks += uint64_t{component.width_in_blocks} * component.height_in_blocks;
  }
  return blocks * sizeof(JBLOCK);
}

}  // namespace

struct JpgDecoder : JpgCodec {
 public:
  JpgDecoder(CodecHeap codec_heap, CodecGet get, void* argument, const std::jmp_buf* on_error)
      : JpgCodec(codec_heap, argument, on_error), get_(get) {
    record_.err = guard.manager();
    record_.client_data = this;
    created_ = guard.enter([this] { jpeg_create_decompress(&record_); });
    install_source();
    install_monitor();
  }
  ~JpgDecoder() {
    jpeg_destroy_decompress(&record_);
    hold_coefficients(0);
  }

  bool complete() const { return created_; }

  // At most so many of the next sample bytes.
  std::optional<std::span<const uint8_t>> take(size_t most);

 private:
  template <class Record>
  static JpgDecoder& of(Record* record) {
    return *static_cast<JpgDecoder*>(record->client_data);
  }

  void install_source();
  void install_monitor();
  int next_input();
  void fill_input();
  void skip_input(size_t count);
  bool hold_coefficients(uint64_t bytes);
  bool start();
  bool read_row();

  const CodecGet get_;
  jpeg_decompress_struct record_{};
  jpeg_source_mgr source_{};
  jpeg_progress_mgr monitor_{};
  bool created_ = false;
  bool ended_ = false;
  uint64_t coefficient_bytes_ = 0;
  std::array<JOCTET, 2> input_{};
  bool first_fill_ = true;
  size_t row_size_ = 0;
  CodecArray<JSAMPLE> row_{nullptr, nullptr};
  std::span<const uint8_t> rest_of_row_;
  std::optional<Charge> working_memory_{jpeg_working_bytes(0)};
};

void JpgDecoder::install_source() {
  source_.init_source = source_.term_source = [](j_decompress_ptr) {};
  source_.fill_input_buffer = [](j_decompress_ptr record) -> boolean {
    of(record).fill_input();
    return TRUE;
  };
  source_.skip_input_data = [](j_decompress_ptr record, long count) { of(record).skip_input(std::max(count, 0L)); };
  source_.resync_to_restart = jpeg_resync_to_restart;
  record_.src = &source_;
}

// A scan of a few bytes can cost a pass over the whole image, so counting input is not enough to stay cancellable.
// The library calls the monitor for every row of blocks.
void JpgDecoder::install_monitor() {
  monitor_.progress_monitor = [](j_common_ptr record) {
    JpgDecoder& codec = of(record);
    codec.guard.leave([&] { poll_work(1 + codec.record_.image_width / DCTSIZE); });
  };
  record_.progress = &monitor_;
}

int JpgDecoder::next_input() {
  int byte = -1;
  guard.leave([&] { byte = get_(arg, this); });
  return byte;
}

// The start-of-image marker's two bytes first, then one at a time, because the library cannot give back what lies
// behind the end of the image.
void JpgDecoder::fill_input() {
  const size_t wanted = std::exchange(first_fill_, false) ? input_.size() : 1;
  size_t held = 0;
  for (int byte; held < wanted && (byte = next_input()) >= 0; ++held) input_[held] = static_cast<JOCTET>(byte);
  source_.next_input_byte = held == 0 ? kEndOfImage.data() : input_.data();
  source_.bytes_in_buffer = held == 0 ? kEndOfImage.size() : held;
}

void JpgDecoder::skip_input(size_t count) {
  const size_t held = std::min(count, source_.bytes_in_buffer);
  source_.next_input_byte += held;
  source_.bytes_in_buffer -= held;
  count -= held;
  while (count > 0 && next_input() >= 0) --count;
}

// Changes this decoder's share of the limit, and answers whether there was room.
bool JpgDecoder::hold_coefficients(uint64_t bytes) {
  const uint64_t total = coefficient_bytes_held - coefficient_bytes_ + bytes;
  if (total > kMaxJpegCoefficientBytes) return false;
  coefficient_bytes_held = total;
  coefficient_bytes_ = bytes;
  return true;
}

bool JpgDecoder::start() {
  bool fits = false;
  const bool started = guard.enter([&] {
    jpeg_read_header(&record_, TRUE);
    fits = !jpeg_has_multiple_scans(&record_) || hold_coefficients(coefficient_bytes(record_));
    if (fits) jpeg_start_decompress(&record_);
  });
  if (!started || !fits) return false;
  row_size_ = size_t{record_.output_width} * record_.output_components;
  working_memory_.emplace(jpeg_working_bytes(row_size_));
  row_ = heap.array<JSAMPLE>(row_size_);
  return row_ != nullptr;
}

bool JpgDecoder::read_row() {
  if (!row_ && !start()) return false;
  JSAMPROW row = row_.get();
  if (!guard.enter([&] { jpeg_read_scanlines(&record_, &row, 1); })) return false;
  rest_of_row_ = {row, row_size_};
  ended_ = record_.output_scanline == record_.output_height;
  // All samples have arrived, so an error on the way to the end marker harms nobody.
  if (ended_ && guard.enter([this] { jpeg_finish_decompress(&record_); })) hold_coefficients(0);
  return true;
}

std::optional<std::span<const uint8_t>> JpgDecoder::take(size_t most) {
  if (rest_of_row_.empty() && !ended_ && !read_row()) {
    guard.resume_caller();
    return std::nullopt;
  }
  // Documents leave a decoder open for each of their images.
  if (ended_ && working_memory_) {
    jpeg_destroy_decompress(&record_);
    working_memory_.reset();
  }
  const auto bytes = rest_of_row_.first(std::min(most, rest_of_row_.size()));
  rest_of_row_ = rest_of_row_.subspan(bytes.size());
  return bytes;
}

JpgDecoder* JpgDecInit(CodecGet get, void* arg, CodecAlloc alloc, CodecFree free, const std::jmp_buf* on_error) {
  return new_codec<JpgDecoder>({alloc, free}, get, arg, on_error);
}

int JpgDecGet(JpgDecoder* codec) {
  const auto bytes = codec->take(1);
  if (!bytes) return JPG_ERROR;
  return bytes->empty() ? JPG_END : bytes->front();
}

std::optional<std::span<const uint8_t>> JpgDecGetRow(JpgDecoder* codec) { return codec->take(SIZE_MAX); }

void JpgDecEnd(JpgDecoder* codec) { own_codec(codec).reset(); }

void JpgDecAbort(JpgDecoder* codec) {
  if (codec) JpgDecEnd(codec);
}
