// usage: make_seeds FOLDER PROGRAMS OPERATOR_LIST PROLOG
// Writes the fuzzers' first inputs and the dictionary. What is text comes from PROGRAMS, and what is binary from here.

#include <iostream>
#include <set>

#include "runtime/numeric.h"
#include "runtime/storage/storage.h"
#include "runtime/text.h"
#include "tests/fuzz/coding.h"
#include "tests/fuzz/import_choices.h"
#include "tests/runtime/file_support.h"
#include "tests/support/fonts.h"
#include "tests/support/scratch_folder.h"

using namespace std::literals;

namespace {

using Texts = std::vector<std::string>;
using Kind = DecoderChoices::Kind;

// These are the struct's raw bytes, and the import fuzzer copies them back with memcpy. Moving or
// adding a field in ImportChoices therefore changes what stored inputs mean.
template <class Choices>
std::string bytes_of(const Choices& choices) {
  return {reinterpret_cast<const char*>(&choices), sizeof choices};
}

// Four bytes, low byte first, so 30 becomes 1E 00 00 00. The cast drops anything above 32 bits.
std::string word(size_t value) {
  uint8_t bytes[4];
  store_unsigned(bytes, 4, ByteOrder::kLowFirst, static_cast<uint32_t>(value));
  return std::string(as_text(bytes));
}

// Runs and noise, so that every encoder has choices to make.
std::string samples(size_t count) {
  std::string bytes = random_bytes(count);
  for (size_t i = 0; i < count; ++i) {
    // Of every 32 bytes the first 20 become a run and the other 12 stay random. Runs alternate:
    // bytes 0 to 19 are zero, 32 to 51 are FF, and from 64 the pattern starts again.
    if (i % 32 < 20) bytes[i] = i % 64 < 32 ? '\0' : '\xFF';
  }
  return bytes;
}

std::string in_hex(std::string_view bytes) { return encoded({.kind = Kind::kHex}, bytes); }

// The eexec cipher of Type 1 fonts. A reader of that format discards the first four bytes after
// decryption, so "lead" is there to be lost in place of real text.
std::string encrypted(const std::string& text) {
  std::string cipher;
  uint16_t key = 55665;
  for (const uint8_t plain : "lead" + text) {
    // The shift binds tighter than the xor, so the high byte of the key covers the plain byte. The
    // next key depends on the cipher byte, not the plain one, and has to wrap at 16 bits for a
    // reader to stay in step.
    const auto byte = static_cast<uint8_t>(plain ^ key >> 8);
    key = static_cast<uint16_t>((byte + key) * 52845u + 22719);
    cipher += static_cast<char>(byte);
  }
  return cipher;
}

// Cuts the text at blank lines and gives each piece its final newline back: "a\n\nb" yields "a\n"
// and "b\n". For the last piece find returns npos, which min turns into the end of the text, and
// the step of two then ends the loop.
Texts paragraphs_of(const std::string& text) {
  Texts paragraphs;
  for (size_t start = 0, end; start < text.size(); start = end + 2) {
    end = std::min(text.find("\n\n", start), text.size());
    paragraphs.push_back(text.substr(start, end - start) + '\n');
  }
  return paragraphs;
}

// Each glyph takes a different way through a charstring interpreter: /a calls a subroutine, /b
// sets a two-dimensional side bearing and divides, /c is an accented character built from codes 97
// and 98, which are a and b, and /d is a flex. The program then shows all four and strokes the
// outlines of two.
std::string type1_program() {
  const auto plain = [](const std::string& source) { return charstring(source, 0); };
  // A flex opens with other-subroutine 1, reports seven points with 2 and closes with 0, which is
  // why the loop runs seven times and the closing call is in /d.
  std::string flex = "0 99 hsbw 0 0 rmoveto 0 1 callothersubr ";
  for (int point = 0; point < 7; ++point) flex += "10 1 rmoveto 0 2 callothersubr ";
  const std::string glyphs =
      "/a " + plain("5 90 hsbw 1 2 hstem 9 vmoveto 0 callsubr 1 2 3 4 vhcurveto 4 3 2 1 hvcurveto closepath endchar") +
      "/b " + plain("1 2 300 0 sbw 9 2 div hmoveto 1 2 3 4 5 6 rrcurveto 3 1 2 4 callothersubr pop pop rlineto") +
      "/c " + plain("0 9 hsbw 0 5 5 97 98 seac") + "/d " +
      plain(flex + "50 60 5 3 0 callothersubr pop pop setcurrentpoint");
  const std::string secrets =
      "/lenIV 0 /Subrs [ " + plain("20 hlineto 30 vlineto return") + "] /OtherSubrs [ { } { } { } { } { exch } ]";
  return "/T " + type1_font(glyphs, secrets) +
         "dup /Metrics << /b [ 1 50 ] >> put definefont 2 scalefont setfont 9 9 moveto (abcd) show (ad) true charpath "
         "stroke showpage\n";
}

Texts binary_programs() {
  const std::string page = "%!\n%%BoundingBox: 0 0 99 99\n0 0 9 9 rectfill showpage\n";
  const std::string clear = "%!\ncurrentfile eexec\n";
  // The encrypted part has to close the file itself, or the reader would go on decrypting what
  // follows it.
  const std::string secret = encrypted(type1_program() + " currentfile closefile\n");
  const std::string image = "16 16 8 [ 1 0 0 1 0 0 ] currentfile /ASCIIHexDecode filter ";
  // Strings with zero bytes inside carry the s suffix, since a plain literal would end at the
  // first zero. In the entry with word(30), the page starts at 30 because 4 bytes of signature,
  // two words and 18 zeros come before it. The 256 sample bytes fill a 16 by 16 image at 8 bits,
  // and equally 16 fax rows of 128 pixels.
  return {
      type1_program(),
      clear + in_hex(secret).substr(0, in_hex(secret).find('>')),
      "\x80\x01" + word(clear.size()) + clear + "\x80\x02" + word(secret.size()) + secret + "\x80\x03",
      "\xC5\xD0\xD3\xC6" + word(30) + word(page.size()) + std::string(18, '\0') + page,
      "\x04\x1B%-12345X\n@PJL\n\x01M" + page + "(\x01\x41) pop \x04",
      "\x84\0\0\0\1 \x87\2\0 \x88\3 \x89\x21\0\4 \x8A\x3F\x80\0\0 \x8D\1 \x8E\2ab \x90\1\0c \x91\1 \x92\x1A "
      "\x95\x20\0\4\0\1\0\2\0\3\0\4 rectfill showpage"s,
      "\x80\3\0\x26\1\0\0\0\0\0\0\7\x09\0\0\1\0\0\0\x18\x83\0\0\2\0\0\0\x20\5\0\0\2\0\0\0\x20==\n"s,
      image + "/DCTDecode filter image\n" + in_hex(encoded({Kind::kJpeg, 0, 0, 0, 16, 16}, samples(256))) + " showpage",
      image + "<< /K -1 /Columns 128 >> /CCITTFaxDecode filter image\n" +
          in_hex(encoded({Kind::kFax, 0, 0, 255, 128}, samples(256))) + " showpage",
  };
}

// Writes each program once for every host, numbered from 1. The choices go after the program
// because the import fuzzer takes them from the end of its input.
void write_import_seeds(const std::filesystem::path& folder, const Texts& programs) {
  constexpr uint8_t kPoor = ImportChoices::kPoorDevice;
  // The fields from clip_mode on count only together with kPoor. In `colors`, 0x31 picks model 1,
  // model 0 and pen list 3; in `lines`, 0x12 is 18, which gives the limits 18 & 7 = 2 and 18 >> 3
  // = 2.
  constexpr ImportChoices kHosts[] = {
      {},
      {.options = ImportChoices::kDeviceFonts | ImportChoices::kSurviveErrors},
      {.options = ImportChoices::kSecondPageOnly, .box_mode = 2},
      {.options = kPoor, .colors = 0x10, .lacking = {0xFF, 0xFE, 0xFF}},
      {.options = kPoor, .clip_mode = 2, .colors = 0x31, .lacking = {0xC0, 0x01}},
      {.options = kPoor | ImportChoices::kPolygonRoute, .clip_mode = 1, .lines = 0x12, .lacking = {0, 0x3C}},
  };
  int number = 0;
  for (const std::string& program : programs) {
    for (const ImportChoices& host : kHosts) write_file(folder / std::to_string(++number), program + bytes_of(host));
  }
}

std::string compound_document(const std::filesystem::path& scratch, size_t large_size) {
  {
    // The handles live in a block of their own so that streams, folders and file are all closed,
    // in that order, before the file is read back.
    const OwnedFile file = open_file(scratch.c_str(), ULO_CREATE | ULO_WRITE);
    const OwnedFile root(uloCreateStorage(file.get(), nullptr, "Root Entry"));
    const OwnedFile folder(uloCreateStorage(file.get(), root.get(), "folder"));
    write_text(OwnedFile(uloCreateStream(root.get(), "a")).get(), samples(100));
    write_text(OwnedFile(uloCreateStream(root.get(), "large")).get(), samples(large_size));
    write_text(OwnedFile(uloCreateStream(folder.get(), "B")).get(), samples(200));
  }
  return read_file(scratch);
}

void write_decoder_seeds(const std::filesystem::path& folder, const Texts& programs) {
  int number = 0;
  // Here the choices come first and the bytes after them, the reverse of an import seed.
  const auto add = [&](const DecoderChoices& choices, const std::string& bytes) {
    write_file(folder / std::to_string(++number), bytes_of(choices) + bytes);
  };
  // This relies on the order of the enumeration: every kind numbered below kCompound gets
  // generated data, and the others get seeds of their own further down.
  for (uint8_t kind = 0; kind < Kind::kCompound; ++kind) {
    for (const uint8_t variant : {0, 1, 2, 3, 255}) {
      DecoderChoices choices{kind, 7, static_cast<uint8_t>(variant % 8), variant, 16, 9};
      // The length varies with the variant: at 16 by 9, variant 0 gives 144 bytes, while 3 and 255
      // both give 576.
      const std::string text = samples(choices.width * choices.height * (1 + variant % 4));
      add(choices, encoded(choices, text));
      // The first seed of each pair holds encoded bytes. The one with the round-trip flag holds
      // the plain text instead.
      choices.flags |= DecoderChoices::kRoundTrip;
      add(choices, text);
    }
  }
  add({.kind = Kind::kEexec}, in_hex(encrypted("hexadecimal")));
  for (const std::string& program : programs) {
    if (program.find("%!") != program.npos) add({.kind = Kind::kPage, .count = 2}, program);
  }
  for (const size_t size : {0, 4100}) {
    // The working file is built beside the seed folder, not in it, so it does not become a seed
    // itself.
    add({Kind::kCompound, 255, 0, 9, 9, 255}, compound_document(folder / "../scratch", size));
  }
}

// Accepts a name with at most one leading slash. Base 36 covers the digits and letters, so "/a1"
// passes, while "12", "{" and "(a)" do not. This also discards the debris of binary programs.
bool is_word(std::string_view token) {
  if (token.starts_with('/')) token.remove_prefix(1);
  return !token.empty() && !is_digit(token[0]) &&
         std::ranges::all_of(token, [](char c) { return digit_value(c, 36) >= 0 || c == '@' || c == '$' || c == '='; });
}

// The operators, the prolog's definitions, which begin their lines, and whatever the programs use.
void write_dictionary(const std::filesystem::path& path, const Texts& programs, const std::string& operator_list,
                      const std::string& prolog) {
  // The set drops repeated words and sorts them, so the dictionary does not depend on where a word
  // was found first.
  std::set<std::string> words;
  std::istringstream operator_lines(operator_list), prolog_lines(prolog);
  for (std::string line; std::getline(operator_lines, line);) {
    // The word is what follows the first blank. In a line without a blank, npos + 1 is 0 and the
    // whole line is taken.
    if (!line.ends_with(" void")) words.insert(line.substr(line.find(' ') + 1));
  }
  for (std::string line; std::getline(prolog_lines, line);) {
    // The blank's offset counts the slash, hence the minus one: in "/foo {" it is 4, and three
    // characters are taken.
    if (line.starts_with('/')) words.insert(line.substr(1, line.find(' ') - 1));
  }
  for (const std::string& program : programs) {
    std::istringstream tokens(program);
    for (std::string token; tokens >> token;) words.insert(token);
  }
  std::ofstream dictionary(path);
  for (const std::string& token : words) {
    // The blanks inside the quotes keep an inserted word from joining its neighbours. The token
    // mutator strips exactly two characters from each end, so both must change together.
    if (is_word(token)) dictionary << "\" " << token << " \"\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: make_seeds FOLDER PROGRAMS OPERATOR_LIST PROLOG\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  Texts programs = paragraphs_of(read_file(argv[2]));
  // The binary programs join the list before anything is written, so both sets of seeds and the
  // dictionary draw on them.
  std::ranges::copy(binary_programs(), std::back_inserter(programs));
  write_import_seeds(folder / "import", programs);
  write_decoder_seeds(folder / "decoders", programs);
  write_dictionary(folder / "import.dict", programs, read_file(argv[3]), read_file(argv[4]));
}
