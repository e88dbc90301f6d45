#include "writer/embedded_png.h"

#include <array>
#include <bit>
#include <cstring>

#include "runtime/numeric.h"

namespace {

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kTrueColor = 2;
constexpr uint8_t kPaletteColor = 3;
constexpr uint8_t kNoFilter = 0;
constexpr uint8_t kSubFilter = 1;
constexpr size_t kMostChunkBytes = 32 * 1024;
constexpr int kLeastWindowBits = 9;
constexpr int kMostWindowBits = ISAL_DEF_MAX_HIST_BITS;
// The third level. The output of the first two depends on where in memory the compressor's state lies: the same rows
// came out in 73 bytes or in 77 as the state moved, so one document would not give the same picture twice. The third's
// stayed the same wherever its state was put, and it is still several times as fast as zlib's fastest, and smaller.
constexpr uint32_t kLevel = 3;
// The compressor gathers the symbols of a block in the level's buffer, whose size is that of the level. A larger buffer
// than this made images no smaller, and a small image should not pay for a large one.
constexpr size_t kLeastBlockSymbols = 1024, kMostBlockSymbols = 16 * 1024;
// Rows are gathered and handed to the compressor this many bytes at a time, since a call of it costs about a thousand
// instructions, whatever it is given. That is more than the rows of a small image.
constexpr size_t kGatheredBytes = 32 * 1024;

static_assert(2 * kMostChunkBytes <= OutputFile::kBufferSize, "a chunk is encoded in one piece");

void append_word(std::vector<uint8_t>& bytes, uint32_t word) {
  bytes.resize(bytes.size() + 4);
  store_unsigned(&*(bytes.end() - 4), 4, ByteOrder::kHighFirst, word);
}

void append_chunk(const Igzip& compressor, std::vector<uint8_t>& bytes, std::string_view type,
                  std::span<const uint8_t> data) {
  append_word(bytes, static_cast<uint32_t>(data.size()));
  const size_t checked_from = bytes.size();
  for (const char letter : type) bytes.push_back(static_cast<uint8_t>(letter));
  bytes.insert(bytes.end(), data.begin(), data.end());
  append_word(bytes, compressor.crc32(0, &bytes[checked_from], bytes.size() - checked_from));
}

// Each twelve bits as their two digits of base 64.
constexpr auto kDigitPairs = [] {
  constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<std::array<char, 2>, 4096> pairs{};
  for (size_t bits = 0; bits < pairs.size(); ++bits) pairs[bits] = {kDigits[bits >> 6], kDigits[bits & 63]};
  return pairs;
}();

// Encodes the whole groups of three bytes, and answers the end of the text.
char* encode_base64(std::span<const uint8_t> bytes, char* text) {
  const uint8_t* const end = bytes.data() + bytes.size() / 3 * 3;
  for (const uint8_t* group = bytes.data(); group != end; group += 3, text += 4) {
    const uint32_t bits = group[0] << 16 | group[1] << 8 | group[2];
    std::memcpy(text, kDigitPairs[bits >> 12].data(), 2);
    std::memcpy(text + 2, kDigitPairs[bits & 4095].data(), 2);
  }
  return text;
}

// The PNG filter that takes from each byte the one of the cell to its left. It runs on whole vectors, which the
// compiler would not form here by itself.
void subtract_left_neighbours(const uint8_t* cells, size_t count, uint8_t* differences) {
  using Lanes = uint8_t __attribute__((vector_size(16)));
  std::copy_n(cells, 3, differences);
  size_t i = 3;
  for (; i + sizeof(Lanes) <= count; i += sizeof(Lanes)) {
    Lanes here, left;
    std::memcpy(&here, cells + i, sizeof here);
    std::memcpy(&left, cells + i - 3, sizeof left);
    here -= left;
    std::memcpy(differences + i, &here, sizeof here);
  }
  for (; i < count; ++i) differences[i] = static_cast<uint8_t>(cells[i] - cells[i - 3]);
}

}  // namespace

EmbeddedPng::EmbeddedPng(OutputFile& file, const CellFormat& format, int most_rows)
    : igzip_(igzip()), file_(file), format_(format), declared_rows_(most_rows) {
  // A page of bitmap glyphs has thousands of tiny images, which should not each take the room of a large one.
  const size_t row_bytes = 1 + format.row_bytes(), bytes = row_bytes * most_rows;
  gathered_.resize(std::max(row_bytes, std::min(bytes, kGatheredBytes)));
  const int window_bits = std::clamp(static_cast<int>(std::bit_width(bytes)), kLeastWindowBits, kMostWindowBits);
  compressed_.resize(std::min(size_t{1} << window_bits, kMostChunkBytes));
  const size_t level_buffer_size =
      ISAL_DEF_LVL3_REQ + ISAL_DEF_LVL3_TOKEN_SIZE * std::clamp(bytes, kLeastBlockSymbols, kMostBlockSymbols);
  level_buffer_ = std::make_unique_for_overwrite<uint8_t[]>(level_buffer_size);
  file_ << "data:image/png;base64,";
  header_position_ = file_.position();
  unencoded_ = header(most_rows);
  if (format_.one_bit) write_palette();

  igzip_.deflate_init(&stream_);
  stream_.gzip_flag = IGZIP_ZLIB;
  stream_.level = kLevel;
  stream_.level_buf = level_buffer_.get();
  stream_.level_buf_size = static_cast<uint32_t>(level_buffer_size);
  stream_.hist_bits = window_bits;
  stream_.next_out = compressed_.data();
  stream_.avail_out = static_cast<uint32_t>(compressed_.size());
}

// Its 33 bytes are whole groups of three, so it can be encoded again without touching what follows.
std::vector<uint8_t> EmbeddedPng::header(int height) const {
  std::vector<uint8_t> fields;
  append_word(fields, format_.width);
  append_word(fields, height);
  fields.push_back(format_.one_bit ? 1 : 8);
  fields.push_back(format_.one_bit ? kPaletteColor : kTrueColor);
  fields.resize(fields.size() + 3);  // the only compression and filtering methods, and no interlacing
  std::vector<uint8_t> bytes(std::begin(kSignature), std::end(kSignature));
  append_chunk(igzip_, bytes, "IHDR", fields);
  return bytes;
}

void EmbeddedPng::write_palette() {
  const auto& [zero, one] = format_.palette;
  // A transparent cell has the other one's colour, or smoothing viewers would draw a fringe.
  const Rgb first = zero.value_or(one.value_or(Rgb{})), second = one.value_or(first);
  const uint8_t colors[] = {first.red, first.green, first.blue, second.red, second.green, second.blue};
  write_chunk("PLTE", colors);
  const uint8_t opacities[] = {zero ? uint8_t{255} : uint8_t{0}, one ? uint8_t{255} : uint8_t{0}};
  if (!zero || !one) write_chunk("tRNS", opacities);
}

void EmbeddedPng::add_row(const uint8_t* cells) {
  const size_t row_bytes = 1 + format_.row_bytes();
  if (gathered_.size() - held_ < row_bytes) {
    compress({gathered_.data(), held_}, false);
    held_ = 0;
  }
  uint8_t* const row = &gathered_[held_];
  row[0] = format_.one_bit ? kNoFilter : kSubFilter;
  if (format_.one_bit) {
    std::copy_n(cells, format_.row_bytes(), row + 1);
  } else {
    subtract_left_neighbours(cells, format_.row_bytes(), row + 1);
  }
  held_ += row_bytes;
  ++rows_;
}

void EmbeddedPng::finish() {
  compress({gathered_.data(), held_}, true);
  write_chunk("IEND", {});
  if (const size_t missing = (3 - unencoded_.size()) % 3) {
    unencoded_.resize(3);
    char* const end = encode_base64(unencoded_, file_.reserve(4));
    std::fill(end - missing, end, '=');
    file_.advance(end);
  }
  if (rows_ == declared_rows_) return;
  const std::vector<uint8_t> corrected = header(rows_);
  std::string text(corrected.size() / 3 * 4, 0);
  encode_base64(corrected, text.data());
  file_.overwrite(header_position_, text);
}

// The compressor keeps what it has not yet coded, so only the last call has to run until the stream ends.
void EmbeddedPng::compress(std::span<uint8_t> bytes, bool last) {
  stream_.next_in = bytes.data();
  stream_.avail_in = static_cast<uint32_t>(bytes.size());
  stream_.end_of_stream = last;
  for (bool ended = false; !ended && (stream_.avail_in > 0 || last);) {
    // It fails only on settings of ours, and then stops the stream rather than running on.
    ended = igzip_.deflate(&stream_) != COMP_OK || stream_.internal_state.state == ZSTATE_END;
    if (stream_.avail_out > 0 && !ended) continue;
    write_chunk("IDAT", {compressed_.data(), stream_.next_out});
    stream_.next_out = compressed_.data();
    stream_.avail_out = static_cast<uint32_t>(compressed_.size());
  }
}

void EmbeddedPng::write_chunk(std::string_view type, std::span<const uint8_t> data) {
  append_chunk(igzip_, unencoded_, type, data);
  encode_whole_groups();
}

void EmbeddedPng::encode_whole_groups() {
  file_.advance(encode_base64(unencoded_, file_.reserve(unencoded_.size() / 3 * 4)));
  unencoded_.erase(unencoded_.begin(), unencoded_.end() - static_cast<ptrdiff_t>(unencoded_.size() % 3));
}
