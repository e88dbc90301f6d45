#include <gtest/gtest.h>

#include "tests/support/postscript.h"
#include "tests/support/scratch_folder.h"

namespace {

const std::string kReadAll = " filter 99 string readstring pop";

TEST(FilterOperator, MakesEachDecoder) {
  expect_results({
      {"(4869>) /ASCIIHexDecode" + kReadAll, "(Hi)"},
      {"(88/~>) /ASCII85Decode" + kReadAll, "(Hi)"},
      {"<fe41 80> /RunLengthDecode" + kReadAll, "(AAA)"},
      {"(a;b;c) 2 (;) /SubFileDecode" + kReadAll, "(a;b;)"},
      {"{currentfile 0 (%%EOF) /SubFileDecode" + kReadAll + "} exec text%%EOF 7", "(text) 7"},
      {"<1d62> << /Columns 8 /BlackIs1 true >> /CCITTFaxDecode" + kReadAll, "(A)"},
      {"<80> << /K -1 >> /CCITTFaxDecode filter 999 string readstring pop length", "216"},
      {"(d9d66f633b) /EncryptDecode filter type", "filetype"},
      {"7 (x) /DCTDecode filter type (x) << >> /DCTDecode filter xcheck", "7 filetype false"},
  });
}

TEST(FilterOperator, MakesEncodersThatTheDecodersUndo) {
  const ScratchFolder folder;
  const std::string directory = folder.path();
  const RunSetup setup{.settings = [&](PsContext& context) { context.file_directory = directory.c_str(); }};
  const auto through = [](const std::string& encoder, const std::string& decoder) {
    return "/t (data) (w) file def t " + encoder +
           " filter dup (@@@@) writestring closefile t closefile (data) (r) file " + decoder + kReadAll;
  };
  const std::string fax = "<< /K 2 /Columns 16 /EndOfLine true /EncodedByteAlign true /Uncompressed true >> ";
  expect_results(
      {
          {through("/ASCIIHexEncode", "/ASCIIHexDecode"), "(@@@@)"},
          {through("/ASCII85Encode", "/ASCII85Decode"), "(@@@@)"},
          {through("2 /RunLengthEncode", "/RunLengthDecode"), "(@@@@)"},
          {through(fax + "/CCITTFaxEncode", fax + "/CCITTFaxDecode"), "(@@@@)"},
          {through("<< /Columns 4 /Rows 1 /Colors 1 >> /DCTEncode", "/DCTDecode"), "(@@@@)"},
          {through("/NullEncode", "9 () /SubFileDecode"), "(@@@@)"},
      },
      setup);
}

// Closing these to the end would take minutes, and the first would read a string that is freed by then.
TEST(FilterOperator, FiltersLeftOpenDoNotHoldUpTheShutDown) {
  expect_results({
      {"65535 string 0 1 65534 {1 index exch 255 put} for << /K -1 /Columns 1048576 >> /CCITTFaxDecode filter",
       "-file-"},
      {"(x) << /Columns 65536 >> /CCITTFaxEncode filter << /Columns 1 /Rows 1 /Colors 1 >> /DCTEncode filter "
       "30 {/ASCIIHexEncode filter} repeat",
       "-file-"},
  });
}

TEST(FilterOperator, RefusesWhatItCannotMake) {
  expect_results({
      {"(a) /Foo filter", "error: undefined"},
      {"(a) (ASCIIHexDecode) filter", "error: typecheck"},
      {"/DCTDecode filter", "error: stackunderflow"},
      {"{(a)} /ASCIIHexDecode filter", "error: typecheck"},
      {"(a) (b) /CCITTFaxDecode filter", "error: typecheck"},
      {"(a) << /Columns 0 >> /CCITTFaxDecode filter", "error: typecheck"},
      {"(a) << /K 1.0 >> /CCITTFaxDecode filter", "error: typecheck"},
      {"(a) << /BlackIs1 1 >> /CCITTFaxDecode filter", "error: typecheck"},
      {"(a) << /Columns 2147483647 >> /CCITTFaxDecode filter", "error: ioerror"},
      {"(a) << /Columns 8 /Rows 8 >> /DCTEncode filter", "error: typecheck"},
      {"(a) << /Columns 8 /Rows 8 /Colors 5 >> /DCTEncode filter", "error: typecheck"},
      {"(a) /DCTDecode filter read", "error: ioerror"},
      {"(a) /FlateDecode filter", "error: ioerror"},
      {"(a) /LZWDecode filter", "error: undefined"},
      {"(a) /EncryptDecode filter", "error: ioerror"},
      {"(a) /ASCIIHexDecode filter dup closefile /ASCIIHexDecode filter", "error: ioerror"},
      {"(a) 32 {9 () /SubFileDecode filter} repeat read", "97 true"},
      {"(a) 33 {9 () /SubFileDecode filter} repeat", "error: limitcheck"},
      {"(a) 1.5 (b) /SubFileDecode /filter load stopped", "(a) 1.5 (b) /SubFileDecode true"},
  });
  const auto allow_lzw = [](PsContext& context) {
    context.lzw_hook = [](PsContext*, PsContext**, int, int) { return 1; };
  };
  expect_results({{"(a) /LZWDecode filter", "error: ioerror"}}, {.settings = allow_lzw});
}

}  // namespace
