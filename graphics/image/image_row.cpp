/*
 * Turns rows of packed samples into the bytes that the device takes. Preparing builds one table
 * per component for Decode and one for transfer, and then uses them to find out whether the rows
 * can be passed on as they are or sent as single bits. Otherwise a pixel is unpacked, decoded,
 * converted and stored, either by way of a palette for one component or afresh for several. Masks
 * and one-bit rows are finished in the source's own buffer, so the reader must fill it again
 * before the next call.
 */
#include "graphics/image/image_row.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "graphics/color/device_color.h"
#include "graphics/image/image_color.h"
#include "runtime/numeric.h"

namespace {

// The table that changes nothing. Others start out as a copy of it, and comparing with it shows
// whether a table has any effect.
constexpr auto kSameLevels = [] {
  std::array<uint8_t, kFullLevel + 1> levels{};
  std::iota(levels.begin(), levels.end(), 0);
  return levels;
}();

// Counts bits from the start of the row, so samples may straddle bytes.
struct SampleCursor {
  const uint8_t* row = nullptr;
  size_t bit = 0;
};

// Takes the next sample of a row: an index as it is, anything else as a level.
inline uint16_t ps_imgsample(CSpaceFamily family, SampleCursor& cursor, int bits) {
  const uint8_t* const bytes = cursor.row + cursor.bit / 8;
  const int skipped = cursor.bit % 8;
  cursor.bit += bits;
  // With eight bits throughout a row, the cursor is always at the start of a byte.
  if (bits == 8) return *bytes;
  const int greatest = (1 << bits) - 1;
  // The second byte is fetched only for samples of twelve bits. Shorter ones never cross a byte,
  // and fetching it for them could read past the end of the row.
  const int pair = bytes[0] << 8 | (bits > 8 ? bytes[1] : 0);
  // The second twelve-bit sample starts at bit 12, so four bits are skipped and the shift is 16 -
  // 4 - 12 = 0.
  const int value = pair >> (16 - skipped - bits) & greatest;
  if (family == CSPACE_TYPE_INDEXED) return value;
  // Twelve bits keep their upper eight. For the shorter depths the division has no remainder: a
  // four-bit 10 becomes 10 * 17 = 170, and 15 becomes 255.
  return bits > 8 ? value >> (bits - 8) : value * (kFullLevel / greatest);
}

// Sets or clears one bit of a row.
void ps_imgbit(std::span<uint8_t> row, size_t index, bool value) {
  const int mask = 0x80 >> index % 8;
  row[index / 8] = value ? row[index / 8] | mask : row[index / 8] & ~mask;
}

// The point of a range that lies `sample` of `greatest` steps along it, rounded to the nearest `1 / scale`.
double decoded(DecodeRange range, int sample, int greatest, int scale) {
  return (range.first + (double{range.last} - range.first) * sample / greatest) * scale + 0.5;
}

ImageMode mode_for(const Image& image) {
  if (image.kind == ImageKind::kMask) return ImageMode::kMask;
  return gxc->has(DCAP_IMAGE_INTENSITY) ? ImageMode::kComponents : ImageMode::kPens;
}

}  // namespace

int pixel_size(ImageMode mode) {
  return mode == ImageMode::kPens ? sizeof(uint16_t) : components_of(gxc->image_color_model);
}

RowConverter::RowConverter(const Image& image)
    : image_(image),
      family_(CSPACE_GetCSpaceType(*image.space)),
      component_count_(image.component_count()),
      mode_(mode_for(image)) {
  // A mask is sent from the source's buffer and needs neither a row nor a palette.
  if (mode_ == ImageMode::kMask) return;
  // A pixel is stored whole, whatever its size, so the last one needs room to spare.
  row_.resize(size_t{1} * image.width * pixel_size(mode_) + sizeof(Pixel));
  // Levels need 256 places at any depth, while twelve-bit indexes need 4096.
  if (component_count_ == 1) palette_.resize(std::max(image.greatest_sample(), kFullLevel) + 1);
}

int RowConverter::prepare() {
  if (mode_ == ImageMode::kMask) {
    inverts_bits_ = !image_.polarity;
    return 0;
  }
  // The order matters: both sets of tables are compared or looked up by the two steps that come
  // after them.
  build_decode_tables();
  transfer_.fill(kSameLevels);
  if (mode_ == ImageMode::kComponents && build_transfer_tables()) return 1;
  passes_through_ = samples_are_pixels();
  return try_one_bit_mode();
}

void RowConverter::build_decode_tables() {
  decode_.fill(kSameLevels);
  for (int i = 0; i < component_count_; ++i) {
    // Each entry still holds its own position when it is read, so it serves as the input. With a
    // range from 1 to 0, level 0 becomes 255 and level 255 becomes 0.
    for (uint8_t& level : decode_[i])
      level = saturate<uint8_t>(decoded(image_.decode[i], level, kFullLevel, kFullLevel));
  }
}

int RowConverter::build_transfer_tables() {
  const DevColorModel model = gxc->image_color_model;
  // Transfer functions are given lightness, while CMYK levels measure ink, so these are reversed
  // on the way in and again on the way out.
  const auto lightness = [model](float value) { return model == DEVMODEL_CMYK ? 1 - value : value; };
  for (int i = 0; i < components_of(model); ++i) {
    for (uint8_t& level : transfer_[i]) {
      float value = lightness(static_cast<float>(level) / kFullLevel);
      if (pstransfer(model == DEVMODEL_GRAY ? kGrayTransfer : i, &value)) return 1;
      level = level_of(lightness(value));
    }
  }
  return 0;
}

bool RowConverter::samples_are_pixels() const {
  const auto changes_nothing = [](const LevelTable& table) { return table == kSameLevels; };
  return mode_ == ImageMode::kComponents && image_.bits == 8 && image_.source_count == 1 &&
         needs_no_conversion(*image_.space, gxc->image_color_model) && std::ranges::all_of(decode_, changes_nothing) &&
         std::ranges::all_of(transfer_, changes_nothing);
}

// A device's one-bit image is black and white, so it serves only where Decode and transfer leave just these two.
int RowConverter::try_one_bit_mode() {
  const bool is_gray = family_ == CSPACE_TYPE_DEVICEGRAY || family_ == CSPACE_TYPE_CIEBASEDA;
  if (image_.kind != ImageKind::kImage || image_.bits != 1 || !is_gray || !gxc->has(DCAP_MONO_IMAGE)) return 0;
  Pixel zero, one, black, white;
  // One-bit samples are unpacked to 0 or 255, so these two entries cover every pixel of the image.
  if (ps_imgcomps({decode_[0][0]}, &zero) || ps_imgcomps({decode_[0][kFullLevel]}, &one)) return 1;
  std::ranges::copy(gray_in(gxc->image_color_model, 0), black.begin());
  std::ranges::copy(gray_in(gxc->image_color_model, kFullLevel), white.begin());
  // With a Decode of [1 0] and no transfer, zero is white and one is black, and the bits are
  // inverted. If both come out alike, neither test holds and the mode stays as it was.
  inverts_bits_ = zero == white && one == black;
  if (inverts_bits_ || (zero == black && one == white)) mode_ = ImageMode::kOneBit;
  return 0;
}

int RowConverter::psimgrow(std::span<uint8_t> sources, Bytes* row) {
  const bool is_bits = mode_ == ImageMode::kMask || mode_ == ImageMode::kOneBit;
  if (is_bits) finish_bits(sources);
  if (is_bits || passes_through_) {
    *row = sources;
    return 0;
  }
  *row = Bytes(row_).first(row_.size() - sizeof(Pixel));
  return component_count_ == 1 ? look_up_pixels(sources) : convert_pixels(sources);
}

void RowConverter::finish_bits(std::span<uint8_t> row) const {
  // Gives the bits behind the last pixel one value, whatever the source had there. With a width of
  // 10, these are the last six bits of the second byte.
  for (size_t padding = image_.width; padding < 8 * row.size(); ++padding) ps_imgbit(row, padding, false);
  if (!inverts_bits_) return;
  for (uint8_t& byte : row) byte = ~byte;
}

int RowConverter::look_up_pixels(Bytes source) {
  SampleCursor cursor{source.data()};
  const int size = pixel_size(mode_);
  const int bits = image_.bits;
  for (uint8_t *out = row_.data(), *const end = out + size * image_.width; out != end; out += size) {
    const uint16_t sample = ps_imgsample(family_, cursor, bits);
    std::optional<Pixel>& pixel = palette_[sample];
    if (!pixel) [[unlikely]] {
      // An index may exceed 255 and is decoded by calculation, as the tables of levels have only
      // 256 entries.
      const uint16_t value = family_ == CSPACE_TYPE_INDEXED ? decode_index(sample) : decode_[0][sample];
      if (make_pixel({value}, &pixel.emplace())) return 1;
    }
    // Copies a whole pixel even if the device's is smaller. The surplus is overwritten by the next
    // pixel, which works only because the row is filled from left to right.
    std::memcpy(out, pixel->data(), sizeof(Pixel));
  }
  return 0;
}

int RowConverter::convert_pixels(Bytes sources) {
  std::array<SampleCursor, kMaxComponents> cursors;
  // The sources lie one after another in equal parts: of 300 bytes from three sources, the parts
  // start at 0, 100 and 200.
  for (int i = 0; i < image_.source_count; ++i) cursors[i].row = &sources[i * sources.size() / image_.source_count];
  const bool interleaved = image_.source_count == 1;
  const int size = pixel_size(mode_);
  const int bits = image_.bits;
  for (uint8_t *out = row_.data(), *const end = out + size * image_.width; out != end; out += size) {
    DevColor samples{};
    for (int i = 0; i < component_count_; ++i) {
      // Interleaved samples all come through the first cursor, which therefore has to be advanced
      // in the order of the components.
      samples[i] = decode_[i][ps_imgsample(family_, cursors[interleaved ? 0 : i], bits)];
    }
    Pixel pixel;
    if (make_pixel(samples, &pixel)) return 1;
    std::memcpy(out, pixel.data(), sizeof pixel);
    poll_work();
  }
  return 0;
}

uint16_t RowConverter::decode_index(uint16_t sample) const {
  // A scale of 1 rounds to a whole index: with four bits and a range from 0 to 15, sample 7 gives
  // 7.5, which is cut to 7.
  return saturate<uint16_t>(decoded(image_.decode[0], sample, image_.greatest_sample(), 1));
}

// The bytes of decoded samples in the device's model for images, after transfer.
int RowConverter::ps_imgcomps(DevColor samples, Pixel* pixel) {
  if (ps_imgcolor(*image_.space, gxc->image_color_model, samples)) return 1;
  // Tables of components that the model lacks still change nothing, so the loop can run over all
  // of them.
  for (int i = 0; i < kMaxComponents; ++i) (*pixel)[i] = transfer_[i][samples[i]];
  return 0;
}

int RowConverter::make_pixel(DevColor samples, Pixel* pixel) {
  if (mode_ == ImageMode::kComponents) return ps_imgcomps(samples, pixel);
  // Pens are described in the model of lines and polygons.
  if (ps_imgcolor(*image_.space, gxc->color_model, samples)) return 1;
  // The pen's number fills the first two bytes of the pixel, which is the size of a pixel in this
  // mode.
  const auto pen = static_cast<uint16_t>(psgetclrindex(samples));
  *pixel = {};
  std::memcpy(pixel->data(), &pen, sizeof pen);
  return 0;
}
