/*
 * Opens PostScript files through FFSPS_New and checks which bytes come out: the PostScript part of
 * a DOS EPS file, the joined segments of a font, or one page with the prolog and trailer that it
 * needs. Most tests write a file with the fixture and compare the whole stream with a string. The
 * last two also build the page index directly and count its sections.
 */
#include "streams/ps_input.h"

#include <gtest/gtest.h>

#include "runtime/numeric.h"
#include "streams/file_stream.h"
#include "streams/page_index.h"
#include "tests/support/chunked_stream.h"
#include "tests/support/published_import.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::string_literals;

// Four bytes, lowest first, as the offsets, lengths and segment sizes of these files are stored.
std::string word(uint32_t value) {
  uint8_t bytes[4];
  store_unsigned(bytes, 4, ByteOrder::kLowFirst, value);
  return std::string(as_text(bytes));
}

std::string segment(char type, const std::string& data) { return "\x80"s + type + word(data.size()) + data; }

// Members are built in this order and destroyed in reverse, so the folder is there before the
// import and outlasts it.
class PsInput : public testing::Test {
 protected:
  Ref<FFs> open(const std::string& file, int page = 0) {
    write_file("input", file);
    return FFSPS_New("input", page, nullptr);
  }

  // Page 0 asks for the whole document. A refused file gives "no stream", which differs from an
  // empty one.
  std::string job(const std::string& file, int page = 0) {
    const Ref<FFs> stream = open(file, page);
    return stream ? rest_of(*stream) : "no stream";
  }

  ScratchFolder folder_;
  PublishedImport import_{"input"};
};

// The header is the magic, an offset and a length, 12 bytes in all. Offset 14 therefore skips the
// two dots, and length 4 leaves out the preview. A length beyond the file is cut at its end, an
// offset beyond it gives nothing, and a file too short for the header is read as it is.
TEST_F(PsInput, FindsTheSectionOfADosEpsFile) {
  const std::string magic = "\xC5\xD0\xD3\xC6";
  EXPECT_EQ(job(magic + word(14) + word(4) + "..%!PSpreview", 2), "%!PS");
  EXPECT_EQ(FFSPS_IsValid("input"), 1);
  EXPECT_EQ(job(magic + word(12) + word(0xFFFFFFFF) + "short"), "short");
  EXPECT_EQ(FFSPS_IsValid("input"), 0);
  EXPECT_EQ(job(magic + word(0xFFFFFFF0) + word(99) + "far"), "");
  EXPECT_EQ(job(magic + "tiny"), magic + "tiny");
  open(" \4\t%!");
  EXPECT_EQ(FFSPS_IsValid("input"), 1);
  EXPECT_EQ(FFSPS_IsValid("missing"), 0);
}

// Sixteen segments are the most that a font may have. A seventeenth, an unknown type or a missing
// end mark makes the file unusable.
TEST_F(PsInput, JoinsTheSegmentsOfAFont) {
  const std::string end = "\x80\3";
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += segment(1, "x");
  EXPECT_EQ(job(sixteen + end), std::string(16, 'x'));
  for (const std::string& bad : {sixteen + segment(1, "x") + end, sixteen, segment(1, "a") + segment(4, "b") + end}) {
    EXPECT_EQ(job(bad), "no stream");
  }

  // Holds "abcdef" in four segments, one of them empty, so reads and seeks have to cross borders
  // and skip a segment without data.
  const Ref<FFs> stream = open(segment(1, "abc") + segment(2, "") + segment(2, "de") + segment(1, "f") + end);
  uint8_t bytes[4];
  EXPECT_EQ(stream->ffsRead(bytes, 4), 4);
  EXPECT_EQ(as_text(bytes), "abcd");
  EXPECT_EQ(stream->ffsPeek(), 'e');
  // The peeked 'e' doesn't count as read.
  EXPECT_EQ(stream->ffsTell(), 4);
  EXPECT_EQ(stream->ffsLength(), 6);
  EXPECT_TRUE(stream->ffsSeek(-2, FFS_SEEK_CUR));
  EXPECT_EQ(rest_of(*stream), "cdef");
  // A seek before the start fails, yet leaves the stream at its first byte.
  EXPECT_FALSE(stream->ffsSeek(-1, FFS_SEEK_SET));
  EXPECT_EQ(stream->ffsPeek(), 'a');
  EXPECT_TRUE(stream->ffsSeek(0, FFS_SEEK_END));
  EXPECT_EQ(stream->ffsPeek(), FFS_EOF);
  EXPECT_FALSE(stream->ffsSeek(7, FFS_SEEK_SET));
}

// A resource defined inside page 1 moves in front of the prolog for all pages, since later ones
// may use it. Page comments inside an embedded document or behind a space don't count, and a
// number past the end gives the last page.
TEST_F(PsInput, PutsThePageBetweenPrologAndTrailer) {
  const std::string prolog = "%!\n%%Pages: 3\nprolog\r\n%%EndProlog\r", trailer = "%%Trailer\nend";
  const std::string resource = "%%BeginResource: a\n%%BeginResource: b\n%%EndResource\nfont\n";
  const std::string first = "%%Page: 1 1\n", after_resource = "%%EndResource\none\n%%PageTrailer\nclose one\f";
  const std::string second = "%%Page: 2 2\n%%BeginDocument\n%%Page: 1 1\n%%Trailer\n%%EndDocument\n %%Page: no\n";
  const std::string third = "%%Page: 3 3\nthree\n%%PageTrailer\nclose three\n";
  const std::string file = prolog + first + resource + after_resource + second + third + trailer;
  EXPECT_EQ(job(file), file);
  EXPECT_EQ(job(file, 1), resource + prolog + first + after_resource + trailer);
  EXPECT_EQ(job(file, 2), resource + prolog + second + trailer);
  EXPECT_EQ(job(file, 9), resource + prolog + third + trailer);
  EXPECT_EQ(job("%!\n%%EndSetup\na\n%%PageTrailer\nb\n%%PageTrailer\nc", 2), "%!\n%%PageTrailer\nb\n%%PageTrailer\nc");
}

// A missing prolog, an unclosed resource or document, or a page behind the trailer makes the split
// unreliable, so asking for page 1 still gives the full text.
TEST_F(PsInput, RunsADocumentWithoutUsableStructureWhole) {
  for (const std::string file : {
           "%!\n%%Page: 1 1\na",
           "%%Page: 1 1\na\n%%Page: 2 2\nb",
           "%!\n%%BeginResource\n%%Page: 1 1\na\n%%Page: 2 2\nb",
           "%!\n%%BeginDocument\n%%Page: 1 1\na\n%%Page: 2 2\nb",
           "%!\n%%Page: 1 1\na\n%%Trailer\n%%Page: 2 2\nb",
           "%!\na\n%%PageTrailer\nb\n%%PageTrailer\n",
       }) {
    EXPECT_EQ(job(file, 1), file);
  }
}

TEST_F(PsInput, CutsSectionsOnlyAtTheCommentsThatItKnows) {
  const std::string file = "%!\n%%Page: 1 1\n%%Startup\n%%Pages: 2\n%%BoundingBox: 0 0 1 1\na\n%%Page: 2 2\nb\n";
  write_file("input", file);
  const Ref<PsPag> index = PSPAG_New(*FFSBASE_New("input", FFS_READ));
  ASSERT_TRUE(index);
  // Page 2 consists of the prolog and its own text. Page 1 has one section more, so just one of
  // the comments inside it makes a cut.
  EXPECT_EQ(PSPAG_GetNSections(*index, 1), 3);
  EXPECT_EQ(PSPAG_GetNSections(*index, 2), 2);
}

TEST_F(PsInput, IndexesAnyNumberOfPagesAcrossTheSeamsOfItsBlocks) {
  constexpr int kPages = 40000;
  // 13 bytes, so the file is 3 + 13 * 40000 = 520003 bytes long.
  const std::string page = "%%Page: 1\n.\r\n";  // its odd length moves it over every seam
  std::string file = "%!\n";
  for (int i = 0; i < kPages; ++i) file += page;
  const Ref<PsPag> index = PSPAG_New(*open(file));
  ASSERT_TRUE(index);
  EXPECT_EQ(PSPAG_GetNPages(*index), kPages);
  // Pages count from 1; numbers outside the range have no sections.
  EXPECT_EQ(PSPAG_GetNSections(*index, 0), 0);
  EXPECT_EQ(PSPAG_GetNSections(*index, kPages), 2);
  EXPECT_EQ(PSPAG_GetNSections(*index, kPages + 1), 0);
  EXPECT_EQ(rest_of(*FFSPS_New("input", kPages, index.get())), "%!\n" + page);
}

}  // namespace
