// The decoders, the compound-document reader and the page index. An input may also be encoded, and then has to come
// back as it was.

#include <cstring>

#include "base/poll.h"
#include "base/trap.h"
#include "runtime/storage/storage.h"
#include "streams/ps_input.h"
#include "tests/fuzz/checks.h"
#include "tests/fuzz/coding.h"
#include "tests/runtime/file_support.h"
#include "tests/support/published_import.h"

namespace {

// A few bytes can stand for gigabytes, so decoding stops here, or at so many questions to the host.
constexpr size_t kMostOutput = 1 << 16;
constexpr int kMostPolls = 16;

StallWatch watch;
int polls;

// The answer is no for the first 16 questions and yes from the 17th on. Each question also checks
// that less than a second of processor time has gone by since the last.
int cancel_when_tired() {
  watch.check();
  return ++polls > kMostPolls;
}

// Takes turns between single bytes and blocks, which a decoder serves by different code.
std::string drain(FFs& stream, int block_size) {
  // Each round takes one byte and then up to block_size more. The size comes from a byte, so it
  // fits the block, and the text can pass kMostOutput by at most 255 bytes. With size 0 the stream
  // is read by single bytes alone.
  std::string text;
  uint8_t block[UINT8_MAX];
  for (int byte; text.size() < kMostOutput && (byte = stream.ffsGetc()) != FFS_EOF;) {
    text += static_cast<char>(byte);
    text.append(block, block + stream.ffsRead(block, block_size));
  }
  return text;
}

std::string lzw_decoded(const DecoderChoices& choices, std::string_view code) {
  std::string text;
  ActCodec* const codec = ActDecInit(append_to_text, &text, std::malloc, std::free, choices.lzw_bits(),
                                     DecoderChoices::kLzwClear, DecoderChoices::kLzwEnd);
  // The decoder is fed byte by byte and appends to the text itself, so the limit is tested between
  // input bytes. Leaving early still reaches ActDecEnd, which ends the codec.
  for (size_t i = 0; i < code.size() && text.size() < kMostOutput; ++i) ActDecIn(codec, static_cast<uint8_t>(code[i]));
  ActDecEnd(codec);
  return text;
}

std::string decoded(const DecoderChoices& choices, const std::string& code) {
  if (choices.chosen_kind() == DecoderChoices::kLzw) return lzw_decoded(choices, code);
  // The operators work from left to right, so the source's chunks are 1 to 97 bytes long: a chunk
  // byte of 20 gives 4 * 20 % 97 + 1 = 81.
  const Ref<FFs> source = FFS_New<ChunkedSource>(code, 1 + choices.chunk % 16 * choices.chunk % 97);
  const Ref<FFs> decoder = choices.filter(source.get(), FFS_READ);
  return decoder ? drain(*decoder, choices.chunk) : "";
}

// Encodes the text, decodes the result and compares. The arguments are copies because fax data has
// to be trimmed to fit its rows first.
void check_round_trip(DecoderChoices choices, std::string text) {
  // The width is rounded down to a multiple of 8, but not below 8, so that a row is a whole number
  // of bytes. A width of 13 becomes 8, or 488 columns with flag 32; a row is then 61 bytes, and a
  // text of 130 bytes is cut to 122.
  if (choices.chosen_kind() == DecoderChoices::kFax) {
    // Only whole rows without padding come back.
    choices.width = std::max(choices.width & ~7, 8);
    choices.height = 0;
    text.resize(text.size() - text.size() % (choices.fax_params().columns / 8));
  }
  const std::string back = decoded(choices, encoded(choices, text));
  // Relies on the order of the kinds: those up to kFax give back what went in, as does LZW. The
  // others are run without a comparison, and so are texts that reach the output limit, where
  // decoding stops early.
  const bool is_lossless =
      choices.chosen_kind() <= DecoderChoices::kFax || choices.chosen_kind() == DecoderChoices::kLzw;
  require(!is_lossless || text.size() >= kMostOutput || back == text, "what is encoded comes back");
}

// Tries each name both as a stream and as a storage, since the input decides which it is. The
// depth bounds the recursion even if a storage leads back to itself.
void read_entries(UloFile* storage, const DecoderChoices& choices, int depth) {
  for (const char* name : {"a", "B", "large", "folder"}) {
    if (const OwnedFile stream{uloOpenStream(storage, name)}) {
      read_text(stream.get(), 1 + choices.chunk * 32);
      // The offset can be negative, down to -128 * 255, so seeks before the start or past the end
      // are tried from each of the three origins.
      uloSeek(stream.get(), static_cast<int8_t>(choices.count) * choices.width, choices.flags % 3);
      read_text(stream.get(), 1 + choices.height * 32);
    }
    const OwnedFile inner(depth > 0 ? uloOpenStorage(storage, name) : nullptr);
    if (inner) read_entries(inner.get(), choices, depth - 1);
  }
}

void read_compound_document(const DecoderChoices& choices, const std::string& document) {
  // The added byte keeps the block from being empty when the input is. The root is declared after
  // the file, so it is closed before it.
  MemoryBlock block(document + '\xFF');
  const OwnedFile file = block.open(ULO_READ);
  const OwnedFile root(uloOpenStorage(file.get(), nullptr));
  if (root) read_entries(root.get(), choices, 2);
}

void read_page(const DecoderChoices& choices, const std::string& document) {
  PublishedImport import;
  import.supply(document);
  if (const Ref<FFs> page = FFSPS_New("", choices.count, nullptr)) {
    page->ffsSetTBCP(choices.flags & 1);
    drain(*page, choices.chunk);
    // Seeks by -255 to 255 after the page was drained. The origin comes from the flags above bit
    // 0, which already chose the TBCP setting.
    if (page->ffsSeek(choices.width - choices.height, static_cast<FFsWhence>(choices.flags / 2 % 3))) drain(*page, 1);
  }
}

// Runs one step with the counter and the watch started afresh, so inputs do not affect each other
// through them. A trap, such as one after a cancelled poll, ends the step, and control comes back
// here.
template <class Step>
void run_until_trapped(Step step) {
  polls = 0;
  watch = {};
  poll_reset(cancel_when_tired);
  HeldHandler(ERR_StandardHandler).run(step);
  // Covers the time between the last question and the end of the step, which no poll would check.
  watch.check();
}

}  // namespace

// The first bytes fill the choices and the rest is the data; an input too short for the choices is
// passed over. The compound and page kinds are tested before the round-trip flag, which therefore
// has no effect on them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecoderChoices choices;
  if (size < sizeof choices) return 0;
  std::memcpy(&choices, data, sizeof choices);
  const std::string bytes(data + sizeof choices, data + size);
  if (choices.chosen_kind() == DecoderChoices::kCompound) {
    run_until_trapped([&] { read_compound_document(choices, bytes); });
  } else if (choices.chosen_kind() == DecoderChoices::kPage) {
    run_until_trapped([&] { read_page(choices, bytes); });
  } else if (choices.flags & DecoderChoices::kRoundTrip) {
    run_until_trapped([&] { check_round_trip(choices, bytes); });
  } else {
    run_until_trapped([&] { decoded(choices, bytes); });
  }
  return 0;
}
