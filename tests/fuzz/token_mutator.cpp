// Mutates a program by whole tokens. Changing bytes mostly makes undefined names, which teach nothing.

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/import_choices.h"

// Supplied by libFuzzer: its own byte-level mutation, which works in place and returns the new
// size.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

// Mostly edges: the ends of the 16-bit and 32-bit ranges with their neighbours, and reals close to
// the smallest and largest that single precision holds.
constexpr const char* kNumbers[] = {
    "0",    "1",     "-1",    "2",     "3",     "4",          "8",          "12",          "255",    "256",  "360",
    "1000", "32767", "32768", "65535", "65536", "1073741824", "2147483647", "-2147483648", "0.5",    "-0.0", "1e-4",
    "1e-9", "1e-38", "1e-45", "1e5",   "5e6",   "-5e6",       "1e9",        "1e19",        "3.4e38", "-3e38"};

constexpr const char* kOperands[] = {"()",     "(a)",     "[ ]",         "{ }",         "<< >>",       "null",
                                     "true",   "false",   "mark",        "/a",          "matrix",      "dup",
                                     "2 copy", "1 index", "currentdict", "currentfile", "currentfont", "9 string"};

// Both halves begin and end with a blank, so the enclosed tokens stay separate, and each pair
// leaves its brackets balanced.
constexpr struct {
  const char* before;
  const char* after;
} kWrappers[] = {{" { ", " } stopped pop "},
                 {" 2 { ", " } repeat "},
                 {" 300 { ", " } repeat "},
                 {" gsave ", " grestore "},
                 {" /s save def ", " s restore "},
                 {" { ", " } "},
                 {" [ ", " ] "}};

constexpr char kBlanks[] = " \n";
// An input of 1000 bytes gets 1 + below(1 + 1000 / 200) changes, which is 1 to 6.
constexpr size_t kBytesPerChange = 200;

// Each line of the dictionary is a word in quotes, between blanks.
std::vector<std::string> read_words() {
  std::vector<std::string> words;
  std::ifstream dictionary(VEK_WORDS);
  // Takes two characters off each end, so `" add "`, seven characters long, gives add. A line
  // shorter than two characters would make substr throw.
  for (std::string line; std::getline(dictionary, line);) words.push_back(line.substr(2, line.size() - 4));
  return words;
}

// Every random choice comes from the one seed, so the same input and seed give the same result,
// which libFuzzer needs to repeat a run.
class Mutator {
 public:
  explicit Mutator(unsigned seed) : dice_(seed) {}

  // A number from 0 to bound - 1. The bound must not be zero, so a list handed to one_of must not
  // be empty.
  size_t below(size_t bound) { return dice_() % bound; }

  void change(std::string& text) {
    // Read from disk at the first change and kept for the life of the process.
    static const std::vector<std::string> words = read_words();
    const auto [at, length] = some_tokens(text, 1);
    // Rolls 6 and 7 both change a number, so that is twice as likely as any other change. In case
    // 2, below(2) * length is either 0, which inserts the operand, or the full length, which
    // replaces the token.
    switch (below(8)) {
      case 0: text.insert(at, one_of(words) + ' '); break;
      case 1: text.replace(at, length, one_of(words)); break;
      case 2: text.replace(at, below(2) * length, std::string(one_of(kOperands)) + ' '); break;
      case 3: text.erase(at, length); break;
      case 4: insert_tokens_of(text, text); break;
      case 5: wrap(text); break;
      default: change_number(text, at);
    }
  }

  void insert_tokens_of(const std::string& donor, std::string& text) {
    // Half the time this takes 1 to 8 tokens, otherwise 1 to 64. The piece is copied before the
    // insertion, so donor and text may be the same string, as they are in change().
    const auto [at, length] = some_tokens(donor, 1 + below(below(2) ? 8 : 64));
    text.insert(some_tokens(text, 0).first, donor.substr(at, length) + ' ');
  }

 private:
  template <class List>
  auto one_of(const List& list) -> decltype(list[0]) {
    return list[below(std::size(list))];
  }

  // The offset and the length of so many tokens in a row.
  std::pair<size_t, size_t> some_tokens(const std::string& text, size_t count) {
    // Backs up from a random offset to just after the nearest blank. Without one, npos + 1 is 0,
    // the start of the text. In "1 2 add", offset 5 finds the blank at 3 and gives 4; the end then
    // runs to npos and is cut to 7, so the length is 3.
    const size_t start = text.find_last_of(kBlanks, below(text.size() + 1)) + 1;
    size_t end = start;
    while (count-- > 0 && end < text.size()) end = text.find_first_of(kBlanks, end + 1);
    return {start, std::min(end, text.size()) - start};
  }

  void wrap(std::string& text) {
    const auto [at, length] = some_tokens(text, 1 + below(12));
    const auto& wrapper = one_of(kWrappers);
    // The closing half goes in first, because inserting at the front would shift the offset of the
    // end.
    text.insert(at + length, wrapper.after).insert(at, wrapper.before);
  }

  void change_number(std::string& text, size_t from) {
    // Looks for characters, not tokens, so a digit within a name counts too. With no number left,
    // the offset is the end of the text and the new number is appended; a length derived from npos
    // is harmless, since replace stops at the end.
    const size_t at = std::min(text.find_first_of("-0123456789", from), text.size());
    const size_t length = text.find_first_not_of("-0123456789.e", at) - at;
    text.replace(at, length, below(3) ? one_of(kNumbers) : std::to_string(below(300)));
  }

  std::minstd_rand dice_;
};

// Drops the trailing choices. The size must be at least that of the choices, which both callers
// check first.
std::string document_of(const uint8_t* data, size_t size) { return {data, data + size - sizeof(ImportChoices)}; }

// Makes an input of a document and the choices that end at `choices_end`.
size_t assemble(std::string document, const uint8_t* choices_end, uint8_t* out, size_t max_size) {
  // Only the document is shortened, never the choices: they take 9 bytes, so a limit of 100 leaves
  // 91 for the program.
  document.resize(std::min(document.size(), max_size - sizeof(ImportChoices)));
  // The choices are copied into the string before `out` is written. The mutator passes one buffer
  // for both, and the opposite order could overwrite them.
  document.append(choices_end - sizeof(ImportChoices), choices_end);
  return document.copy(reinterpret_cast<char*>(out), max_size);
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  Mutator mutator(seed);
  // The size test comes first and protects the subtractions below. One call in five goes to the
  // byte-level mutation, which also reaches what whole tokens cannot express.
  if (std::min(size, max_size) <= sizeof(ImportChoices) || mutator.below(5) == 0) {
    return LLVMFuzzerMutate(data, size, max_size);
  }
  if (mutator.below(10) == 0) {
    // Flips a single bit in the last nine bytes, leaving the program as it is.
    data[size - 1 - mutator.below(sizeof(ImportChoices))] ^= 1 << mutator.below(8);
    return size;
  }
  std::string document = document_of(data, size);
  // Start-up is most of an import's cost, so a long program has to try several things at once.
  for (size_t changes = 1 + mutator.below(1 + size / kBytesPerChange); changes > 0; --changes) mutator.change(document);
  return assemble(document, data + size, data, max_size);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* first, size_t first_size, const uint8_t* second,
                                            size_t second_size, uint8_t* out, size_t max_size, unsigned seed) {
  // Returning 0 tells libFuzzer that there is no result.
  if (std::min({first_size, second_size, max_size}) <= sizeof(ImportChoices)) return 0;
  Mutator mutator(seed);
  std::string document = document_of(first, first_size);
  const std::string donor = document_of(second, second_size);
  // One time in four the whole second program follows the first, on a new line so that their
  // tokens do not merge. Otherwise some of its tokens land inside the first.
  if (mutator.below(4) == 0) {
    document += '\n' + donor;
  } else {
    mutator.insert_tokens_of(donor, document);
  }
  // The host's choices come from the first parent three times in four, whichever way the programs
  // were joined.
  return assemble(document, mutator.below(4) ? first + first_size : second + second_size, out, max_size);
}
