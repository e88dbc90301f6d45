#include <algorithm>
#include <optional>

#include "streams/codecs/ccitt.h"
#include "streams/codecs/ccitt_bits.h"
#include "streams/codecs/ccitt_codes.h"

namespace {

enum class Meaning : uint8_t {
  kIncomplete,
  kNoCode,
  kEndOfLine,
  kUncompressed,
  kMakeUp,       // the amount is pixels
  kTerminating,  // the amount is pixels
  kPass,
  kHorizontal,
  kVertical,  // the amount is a1 - b1
  kLiteral,   // the amount is black pixels
  kExit,      // the amount is black pixels
};

struct Word {
  Meaning meaning = Meaning::kIncomplete;
  int16_t amount = 0;
};

// A set of code words as a binary tree, so that matching costs one step for each bit.
class CodeTree {
 public:
  static constexpr uint8_t kRoot = 0;

  constexpr void add(FaxCode code, Meaning meaning, int amount = 0) {
    uint8_t node = kRoot;
    for (const char digit : code) {
      uint8_t& child = nodes_.at(node).children[digit == '1'];
      if (child == kRoot) child = static_cast<uint8_t>(count_++);
      node = child;
    }
    nodes_.at(node).word = {meaning, static_cast<int16_t>(amount)};
  }

  // Follows one bit from `node`, which is the root again once a word is complete or impossible.
  Word match(uint8_t& node, bool bit) const {
    node = nodes_[node].children[bit];
    if (node == kRoot) return {Meaning::kNoCode};
    const Word word = nodes_[node].word;
    if (word.meaning != Meaning::kIncomplete) node = kRoot;
    return word;
  }

 private:
  struct Node {
    uint8_t children[2] = {kRoot, kRoot};
    Word word;
  };

  std::array<Node, 224> nodes_{};
  int count_ = 1;
};

constexpr CodeTree run_tree(const FaxRunCodes& codes) {
  CodeTree tree;
  for (int run = 0; run < kFaxMakeUpStep; ++run) tree.add(codes.terminating[run], Meaning::kTerminating, run);
  for (int run = kFaxMakeUpStep; run <= kFaxLongestMakeUp; run += kFaxMakeUpStep) {
    tree.add(fax_make_up_code(codes, run), Meaning::kMakeUp, run);
  }
  tree.add(kFaxEndOfLine, Meaning::kEndOfLine);
  tree.add(kFaxUncompressedFromRuns, Meaning::kUncompressed);
  return tree;
}

constexpr CodeTree mode_tree() {
  CodeTree tree;
  for (int shift = -kFaxVerticalReach; shift <= kFaxVerticalReach; ++shift) {
    tree.add(kFaxVertical[shift + kFaxVerticalReach], Meaning::kVertical, shift);
  }
  tree.add(kFaxPass, Meaning::kPass);
  tree.add(kFaxHorizontal, Meaning::kHorizontal);
  tree.add(kFaxEndOfLine, Meaning::kEndOfLine);
  tree.add(kFaxUncompressedFromModes, Meaning::kUncompressed);
  return tree;
}

constexpr CodeTree literal_tree() {
  CodeTree tree;
  for (int black = 0; black <= kFaxLongestLiteral; ++black) tree.add(kFaxLiteral[black], Meaning::kLiteral, black);
  for (int black = 0; black < kFaxLongestLiteral; ++black) tree.add(kFaxExit[black], Meaning::kExit, black);
  return tree;
}

constexpr CodeTree kWhiteTree = run_tree(kFaxWhiteRuns);
constexpr CodeTree kBlackTree = run_tree(kFaxBlackRuns);
constexpr CodeTree kModeTree = mode_tree();
constexpr CodeTree kLiteralTree = literal_tree();

}  // namespace

struct CitDecoder : CitCodec {
 public:
  CitDecoder(CodecHeap codec_heap, CodecPut put, void* arg, const CcittParams& params)
      : CitCodec(codec_heap, put, arg, params, (params.columns + 7) / 8) {}

  bool ended() const { return ended_; }

  // Answers false for bad data.
  bool take_byte(uint8_t byte);

 private:
  // What the next bits are.
  enum class State { kCodes, kFirstOfPair, kSecondOfPair, kLiterals, kColorAfterExit, kTag };

  bool take_bit(bool bit);
  bool may_be_fill() const;
  bool take_fill(bool bit);
  bool take_code_bit(bool bit);
  const CodeTree& tree() const;
  bool two_dimensional() const;
  bool take_word(Word word);
  bool take_vertical(int shift);
  void close_run(int length);
  void put_run(int length, bool white);
  void finish_row();

  bool in_pair() const { return state_ == State::kFirstOfPair || state_ == State::kSecondOfPair; }
  int position() const { return std::max(a0_, 0); }

  bool ended_ = false;
  State state_ = State::kCodes;
  uint8_t node_ = CodeTree::kRoot;
  int a0_ = -1;  // where the next run starts, -1 before the first
  bool white_ = true;
  int pending_run_ = 0;
  int ends_of_line_ = 0;
  int skipped_bits_ = 0;     // between the last row and the byte boundary
  int held_zeros_ = 0;       // since then
  std::optional<bool> tag_;  // true announces a one-dimensional row
  int64_t rows_done_ = 0;
};

bool CitDecoder::take_byte(uint8_t byte) {
  for (int bits_left = 7; bits_left >= 0 && !ended_; --bits_left) {
    if (!take_bit(byte >> bits_left & 1)) {
      ended_ = true;
      return false;
    }
    if (state_ != State::kCodes) continue;
    // Tested only here, so that the tag bit of the last end mark is read too.
    ended_ = ends_of_line_ >= fax_end_mark_count(params_.k);
    if (a0_ < params_.columns) continue;
    finish_row();
    if (params_.encoded_byte_align) skipped_bits_ = std::exchange(bits_left, 0);
  }
  return true;
}

bool CitDecoder::take_bit(bool bit) {
  switch (state_) {
    case State::kTag: tag_ = bit; break;
    case State::kColorAfterExit: white_ = bit; break;
    default: return may_be_fill() ? take_fill(bit) : take_code_bit(bit);
  }
  state_ = State::kCodes;
  return true;
}

// Fax machines align a row by zeros in front of its end-of-line code, so that the code ends on the byte boundary.
bool CitDecoder::may_be_fill() const {
  const bool before_row = state_ == State::kCodes && node_ == CodeTree::kRoot && a0_ < 0 && pending_run_ == 0;
  return params_.encoded_byte_align && params_.end_of_line && before_row;
}

// Holds zeros back until a 1 shows whether they were an end of line or the start of the row's first code.
bool CitDecoder::take_fill(bool bit) {
  constexpr int kZeros = kFaxEndOfLine.size() - 1;
  if (!bit) {
    held_zeros_ = std::min(held_zeros_ + 1, kZeros);
    return true;
  }
  const int zeros = std::exchange(held_zeros_, 0);
  if (zeros + std::exchange(skipped_bits_, 0) >= kZeros) return take_word({Meaning::kEndOfLine});
  for (int i = 0; i < zeros; ++i) tree().match(node_, false);
  return take_code_bit(true);
}

bool CitDecoder::take_code_bit(bool bit) {
  const Word word = tree().match(node_, bit);
  return word.meaning == Meaning::kIncomplete || take_word(word);
}

const CodeTree& CitDecoder::tree() const {
  if (state_ == State::kLiterals) return kLiteralTree;
  if (state_ == State::kCodes && two_dimensional()) return kModeTree;
  return white_ ? kWhiteTree : kBlackTree;
}

bool CitDecoder::two_dimensional() const {
  if (!fax_has_tags(params_.k)) return params_.k < 0;
  return tag_ ? !*tag_ : rows_done_ % params_.k != 0;
}

bool CitDecoder::take_word(Word word) {
  ends_of_line_ = word.meaning == Meaning::kEndOfLine ? ends_of_line_ + 1 : 0;
  switch (word.meaning) {
    case Meaning::kEndOfLine:
      if (in_pair()) return false;
      if (fax_has_tags(params_.k)) state_ = State::kTag;
      return true;
    case Meaning::kUncompressed:
      if (in_pair()) return false;
      state_ = State::kLiterals;
      return true;
    case Meaning::kMakeUp: pending_run_ = std::min(pending_run_ + word.amount, params_.columns); return true;
    case Meaning::kTerminating:
      close_run(std::exchange(pending_run_, 0) + word.amount);
      state_ = state_ == State::kFirstOfPair ? State::kSecondOfPair : State::kCodes;
      return true;
    case Meaning::kPass:
      put_run(reference_.run_end(reference_.change_after(a0_, white_), !white_) - position(), white_);
      return true;
    case Meaning::kHorizontal: state_ = State::kFirstOfPair; return true;
    case Meaning::kVertical: return take_vertical(word.amount);
    case Meaning::kLiteral:
      put_run(word.amount, false);
      if (word.amount < kFaxLongestLiteral) put_run(1, true);
      return true;
    case Meaning::kExit:
      put_run(word.amount, false);
      state_ = State::kColorAfterExit;
      return true;
    default: return false;
  }
}

bool CitDecoder::take_vertical(int shift) {
  const int a1 = reference_.change_after(a0_, white_) + shift;
  if (a1 < position()) return false;
  close_run(a1 - position());
  return true;
}

void CitDecoder::close_run(int length) {
  put_run(length, white_);
  white_ = !white_;
}

void CitDecoder::put_run(int length, bool white) { a0_ = row_.citRowPutRun(position(), length, white); }

void CitDecoder::finish_row() {
  for (const uint8_t byte : row_.bytes()) output_.citPutByte(byte);
  std::swap(row_, reference_);
  row_.clear();
  a0_ = -1;
  white_ = true;
  // Without end marks only the count keeps the decoder from eating what follows the data.
  if (++rows_done_ == params_.rows && !params_.end_of_block) ended_ = true;
  output_.citFlush();
}

CitDecoder* CitDecInit(CodecPut put, void* arg, CodecAlloc alloc, CodecFree free, const CcittParams& params) {
  return params.has_usable_width() ? new_codec<CitDecoder>({alloc, free}, put, arg, params) : nullptr;
}

int CitDecIn(CitDecoder* codec, int byte) { return codec->ended() || !codec->take_byte(static_cast<uint8_t>(byte)); }

bool CitDecEnded(const CitDecoder* codec) { return codec->ended(); }

void CitDecEnd(CitDecoder* codec) { own_codec(codec).reset(); }
