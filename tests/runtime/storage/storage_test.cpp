/*
 * Writes compound documents and reads them back, both with the storage functions and with the gsf
 * command, so that a mistake shared by writer and reader still shows. A document is described as a
 * list of stream paths and contents; write_document creates the storages on the way and
 * document_of returns the finished file's bytes. Streams below 4096 bytes share the mini stream,
 * larger ones have sectors of their own, and the sizes are chosen around such borders. Other tests
 * change single words of a sound document or limit the space for writing. A document is complete
 * only after its streams and then its root have been closed.
 */
#include "runtime/storage/storage.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/numeric.h"
#include "runtime/storage/document.h"
#include "tests/runtime/file_support.h"
#include "tests/support/scratch_folder.h"

using namespace std::literals;

namespace {

// Streams by their paths, in the order of their creation.
using Streams = std::vector<std::pair<std::string, std::string>>;

class Documents : public testing::Test {
  ScratchFolder folder_;
};

// Answers whether every step reported success.
bool write_document(UloFile* file, const Streams& streams) {
  OwnedFile root(uloCreateStorage(file, nullptr, "Root Entry"));
  std::map<std::string, OwnedFile> storages;
  bool sound = true;
  for (const auto& [name, bytes] : streams) {
    const std::filesystem::path path = name;
    std::filesystem::path walked;
    UloFile* parent = root.get();
    for (const auto& part : path.parent_path()) {
      // A storage is created when its path first occurs and then reused. If its parent is null
      // nothing is created, and the null is passed down to the stream.
      OwnedFile& storage = storages[walked /= part];
      if (!storage && parent) storage.reset(uloCreateStorage(file, parent, part.c_str()));
      parent = storage.get();
    }
    UloFile* stream = uloCreateStream(parent, path.filename().c_str());
    // The results are gathered without leaving the loop, so that a failed write does not keep the
    // later streams from being created and closed.
    sound &= write_text(stream, bytes) == std::ssize(bytes);
    sound &= uloCloseStream(stream) == 0;
  }
  // The storages below the root are closed before the root itself.
  storages.clear();
  // Releasing the root lets its closing result be checked, which a destructor would drop. The call
  // comes first in the condition because the root has to be closed even after a failure.
  return uloCloseStorage(root.release()) == 0 && sound;
}

std::string document_of(const Streams& streams) {
  // The temporary file handle is closed at the end of this statement, before the bytes are read
  // back.
  EXPECT_TRUE(write_document(open_file("made.doc", ULO_CREATE | ULO_WRITE).get(), streams));
  return read_file("made.doc");
}

OwnedFile open_stream(UloFile* file, const std::filesystem::path& path) {
  OwnedFile storage(uloOpenStorage(file, nullptr));
  // The child is opened before reset closes its parent, so an opened storage has to work without
  // the handle it came from. The same holds for the stream returned below.
  for (const auto& part : path.parent_path()) storage.reset(uloOpenStorage(storage.get(), part.c_str()));
  return OwnedFile(uloOpenStream(storage.get(), path.filename().c_str()));
}

std::string read_stream(UloFile* file, const std::string& path) {
  const OwnedFile stream = open_stream(file, path);
  if (!stream) return "refused";
  std::string bytes;
  // An empty piece marks the end, so a stream that stops early gives the bytes up to there.
  for (std::string piece; !(piece = read_text(stream.get(), 1000)).empty();) bytes += piece;
  return bytes;
}

std::string read_stream(const std::string& document, const std::string& path) {
  MemoryBlock block(document + '\xFF');
  return read_stream(block.open(ULO_READ).get(), path);
}

void expect_we_read(const char* name, const Streams& streams) {
  const OwnedFile file = open_file(name, ULO_READ);
  // Comparing inside EXPECT_TRUE keeps long binary contents out of the message, which names the
  // path instead.
  for (const auto& [path, bytes] : streams) EXPECT_TRUE(read_stream(file.get(), path) == bytes) << path;
}

// It grumbles at the start sector of an empty stream, but reads it.
void expect_gsf_reads(const std::string& name, const Streams& streams) {
  // The command prints the streams one after another in the order of their paths, so one
  // comparison covers them together.
  std::string command = "gsf cat " + name, expected;
  for (const auto& [path, bytes] : streams) {
    command += " " + path;
    expected += bytes;
  }
  EXPECT_EQ(std::system((command + " >out 2>complaints").c_str()), 0) << read_file("complaints");
  EXPECT_TRUE(read_file("out") == expected);
}

// Sizes around every boundary, storages inside storages, and more small streams than one MiniFAT sector describes.
Streams assorted_streams() {
  Streams streams;
  for (const std::string folder : {"top/", "top/inner/", "top/inner/Deep/"}) {
    // Borders lie at 64 bytes (a mini sector), 512 (a sector) and 4096 (the smallest stream with
    // sectors of its own). The small streams of one folder take 1 + 1 + 1 + 2 + 8 + 64 = 77 mini
    // sectors, so three folders need 231 links, more than the 128 of one MiniFAT sector.
    for (const size_t size : {0, 1, 63, 64, 65, 512, 4095, 4096, 4097, 8192, 70000}) {
      streams.emplace_back(folder + (size % 2 ? "s" : "T") + std::to_string(size),
                           random_bytes(size, streams.size() + 1));
    }
  }
  // A directory entry has 64 bytes for the name in 16-bit characters, which leaves 31 and a NUL.
  streams.emplace_back(std::string(31, 'n'), "the longest name");
  return streams;
}

// A stream whose sectors take up this much of the FAT.
Streams filling_fat(double fat_sectors) {
  // One FAT sector links 128 sectors, so 1.5 stands for 192 sectors of data. The small stream adds
  // a mini stream and a MiniFAT to the document.
  return {{"large", random_bytes(static_cast<size_t>(fat_sectors * kLinksPerSector) * kSectorSize)}, {"small", "x"}};
}

uint32_t word_at(const std::string& bytes, size_t offset) {
  return load_unsigned(reinterpret_cast<const uint8_t*>(&bytes.at(offset)), 4, ByteOrder::kLowFirst);
}

std::string with_word(std::string bytes, size_t offset, uint32_t value) {
  store_unsigned(reinterpret_cast<uint8_t*>(&bytes.at(offset)), 4, ByteOrder::kLowFirst, value);
  return bytes;
}

std::vector<int32_t> words_at(const std::string& bytes, size_t offset, int count) {
  std::vector<int32_t> words;
  // Stored as signed, the special links become easy to read: -1 is a free sector, -2 the end of a
  // chain and -3 a sector of the FAT.
  for (int i = 0; i < count; ++i) words.push_back(word_at(bytes, offset + 4 * i));
  return words;
}

// Offsets in the header and in a directory entry.
enum : size_t { kFatCount = 44, kDirectory = 48, kMiniFat = 60, kMiniFatCount = 64, kDifat = 68, kFirstFat = 76 };
// The offsets count from the start of an entry, and entry_at gives that start.
enum : size_t { kNameLength = 64, kLeft = 68, kRight = 72, kChild = 76, kStart = 116, kSize = 120 };

// The word at the offset is a sector number, and the result is where that sector begins in the
// file.
size_t sector_named_at(const std::string& bytes, size_t offset) { return sector_offset(word_at(bytes, offset)); }
// The sum holds only for entries in the directory's first sector, since the chain is not followed.
size_t entry_at(const std::string& bytes, int index) {
  return sector_named_at(bytes, kDirectory) + index * kDirEntrySize;
}

}  // namespace

TEST_F(Documents, OfOursAreReadByGsfAndByUs) {
  // The second and third documents have no small data at all, so they do without a filled mini
  // stream.
  for (const Streams& streams : {assorted_streams(), Streams{{"empty", ""}}, Streams{{"big", random_bytes(5000)}}}) {
    document_of(streams);
    expect_gsf_reads("made.doc", streams);
    expect_we_read("made.doc", streams);
  }
}

TEST_F(Documents, OfOursAreReadWhereTheDifatBeginsAndGrows) {
  // The header has room for (512 - 76) / 4 = 109 FAT sector numbers, and a DIFAT sector adds 127
  // and a link to the next, so the borders are 109 and 236. The stream's share stays a little
  // lower because the FAT also describes its own sectors, the DIFAT and the directory.
  for (const double fat_sectors : {107.5, 108.05, 108.5, 232.5, 233.5, 234.5}) {
    SCOPED_TRACE(fat_sectors);
    const Streams streams = filling_fat(fat_sectors);
    document_of(streams);
    expect_gsf_reads("made.doc", streams);
    expect_we_read("made.doc", streams);
  }
}

TEST_F(Documents, WhoseLastDifatSectorIsSpareAreReadByUs) {
  const Streams streams = filling_fat(232.5);
  const std::string bytes = document_of(streams);
  ASSERT_EQ(word_at(bytes, kDifat + 4), 2u) << "DIFAT sectors";
  // With 235 FAT sectors the header and one DIFAT sector suffice, 109 + 127 = 236, so the second
  // DIFAT sector has nothing left to name. The reader has to accept it all the same.
  write_file("spare.doc", with_word(bytes, kFatCount, 235));
  expect_we_read("spare.doc", streams);
}

TEST_F(Documents, OfGsfAreReadByUs) {
  Streams streams = assorted_streams();
  // 240 FAT sectors are more than the 236 that one DIFAT sector allows, which the check below
  // confirms for the other writer.
  streams.push_back(filling_fat(240).front());
  for (const auto& [path, bytes] : streams) write_file("in/" + path, bytes);
  // The output goes to the parent folder, outside what the asterisk matches.
  ASSERT_EQ(std::system("cd in && gsf createole ../theirs.doc * >/dev/null 2>&1"), 0);
  EXPECT_EQ(word_at(read_file("theirs.doc"), kDifat + 4), 2u) << "DIFAT sectors";
  expect_we_read("theirs.doc", streams);
}

TEST_F(Documents, HaveTheirFixedLayout) {
  using Words = std::vector<int32_t>;
  const std::string bytes = document_of({{"s", "0123456789"}});
  // The fields are minor version 0x3E, major version 3, the byte order mark and the sizes as
  // powers of two: 2^9 = 512 for sectors and 2^6 = 64 for mini sectors.
  EXPECT_EQ(bytes.substr(24, 10), "\x3E\0\3\0\xFE\xFF\x09\0\6\0"s);
  // The directory starts at sector 1, the MiniFAT at 2 and the FAT at 3, and -2 says that there is
  // no DIFAT sector. Sector 0 holds the mini stream.
  EXPECT_EQ(words_at(bytes, kFatCount, 11), (Words{1, 1, 0, 4096, 2, 1, -2, 0, 3, 4, 0}));
  EXPECT_EQ(bytes.substr(sector_offset(0), kSectorSize), "0123456789" + std::string(502, '\0'));
  // The root entry describes the mini stream: it starts at sector 0 and is 64 bytes long, as the
  // 10 bytes take a whole mini sector.
  EXPECT_EQ(bytes.substr(entry_at(bytes, 0) + kStart, 16), "\0\0\0\0\x40\0\0\0\0\0\x92\x92s\0\0\0"s);
  // Behind the stream's length of 10 the rest of its entry and the two unused entries of the
  // sector are zero.
  EXPECT_EQ(bytes.substr(entry_at(bytes, 1) + kSize, 8 + 256), "\x0A" + std::string(263, '\0'));
  // Sectors 0 to 2 are chains of one sector. Sectors 3 and 4 are both marked as FAT, though the
  // header counts one; sector 4 holds nothing but free links.
  EXPECT_EQ(words_at(bytes, sector_offset(3), 6), (Words{-2, -2, -2, -3, -3, -1}));
  EXPECT_EQ(bytes.substr(sector_offset(4)), std::string(kSectorSize, '\xFF'));

  // Shorter names sort first, then letters decide: B, C, AA. Entries keep the order of creation,
  // so AA hangs to the right of B, and C, which lies between them, to the left of AA.
  const std::string tree = document_of({{"B", ""}, {"AA", ""}, {"C", ""}});
  EXPECT_EQ(words_at(tree, entry_at(tree, 0) + kLeft, 3), (Words{-1, -1, 1}));
  EXPECT_EQ(words_at(tree, entry_at(tree, 1) + kLeft, 2), (Words{-1, 2}));
  EXPECT_EQ(words_at(tree, entry_at(tree, 2) + kLeft, 2), (Words{3, -1}));
}

TEST_F(Documents, LiveInMemoryFilesOfEitherByteOrder) {
  MemoryBlock block(".");
  OwnedFile file = block.open(ULO_CREATE | ULO_WRITE, 4096);
  // The format set on the file must not reach the document's own numbers, which are stored low
  // byte first: the result has to equal the file written without it.
  uloSetDataFormat(file.get(), ULO_BIG_ENDIAN, ULO_FLOAT_IEEE);
  const Streams streams = {{"a/b", random_bytes(9000)}, {"c", "small"}};
  ASSERT_TRUE(write_document(file.get(), streams));
  // Closing the file finishes the writing before the block is opened again for reading.
  file.reset();
  EXPECT_TRUE(read_text(block.open(ULO_READ).get(), 99999) == document_of(streams));
}

TEST_F(Documents, TakeInterleavedStreamsAndOverwrites) {
  Streams streams = {{"a", random_bytes(10000, 1)}, {"b", random_bytes(10000, 2)}};
  {
    const OwnedFile file = open_file("made.doc", ULO_CREATE | ULO_WRITE);
    const OwnedFile root(uloCreateStorage(file.get(), nullptr, "Root Entry"));
    // Declared last, the streams are destroyed first, then the root and the file, which is the
    // order that closing needs.
    const OwnedFile a(uloCreateStream(root.get(), "a")), b(uloCreateStream(root.get(), "b"));
    // Both streams pass 4096 bytes in the fifth round, so they outgrow the small size while they
    // take sectors in turn.
    for (size_t offset = 0; offset < 10000; offset += 1000) {
      write_text(a.get(), streams[0].second.substr(offset, 1000));
      write_text(b.get(), streams[1].second.substr(offset, 1000));
    }
    // The 600 bytes cross 4096 in the first round and the sector border at 8192 in the second. The
    // last ones start 300 bytes before the end and lengthen the stream to 10300.
    for (const int offset : {3900, 8000, 9700}) {
      uloSeek(a.get(), offset, SEEK_SET);
      write_text(a.get(), std::string(600, '#'));
      streams[0].second.replace(offset, 600, 600, '#');
    }
  }
  expect_gsf_reads("made.doc", streams);
}

TEST_F(Documents, AreSoughtInsideTheirStreamsAndSearchedWithoutCase) {
  const std::string bytes = random_bytes(100);
  document_of({{"Folder/Name", bytes}});
  const OwnedFile file = open_file("made.doc", ULO_READ), stream = open_stream(file.get(), "FOLDER/name");
  // Offsets from the end count backwards: 10 leads to 90, while -10 would lead to 110 and is held
  // at the end, 100. A move before the start stops at 0.
  EXPECT_EQ(uloSeek(stream.get(), -10, SEEK_END), 100);
  EXPECT_EQ(uloSeek(stream.get(), -200, SEEK_CUR), 0);
  EXPECT_EQ(uloSeek(stream.get(), 10, SEEK_END), 90);
  EXPECT_EQ(read_text(stream.get(), 100), bytes.substr(90));
  // A stream opened for reading takes no bytes, and a storage opened for reading takes no new
  // streams.
  EXPECT_EQ(write_text(stream.get(), "x"), 0);
  // Only the given storage is searched, not the ones inside it.
  EXPECT_FALSE(open_stream(file.get(), "Name"));
  EXPECT_EQ(uloOpenStream(file.get(), "Folder"), nullptr);
  EXPECT_EQ(uloCreateStream(OwnedFile(uloOpenStorage(file.get(), "")).get(), "new"), nullptr);

  // A document stored as a stream stays plain bytes: the stream's handle does not serve as a file
  // to open storages in.
  document_of({{"nested", read_file("made.doc")}});
  EXPECT_EQ(uloOpenStorage(open_stream(file.get(), "nested").get(), ""), nullptr);
}

TEST_F(Documents, RefuseDuplicateAndOverlongNames) {
  const OwnedFile file = open_file("made.doc", ULO_CREATE | ULO_WRITE);
  OwnedFile root(uloCreateStorage(file.get(), nullptr, "Root Entry"));
  const OwnedFile folder(uloCreateStorage(file.get(), root.get(), "name"));
  // Streams and storages share their names within one storage, without regard to case. The 32
  // characters are one too many.
  for (const std::string& name : {"name"s, "NAME"s, std::string(32, 'n'), ""s}) {
    EXPECT_EQ(uloCreateStream(root.get(), name.c_str()), nullptr) << name;
    EXPECT_EQ(uloCreateStorage(file.get(), root.get(), name.c_str()), nullptr) << name;
  }
  // The same name is free again one level further down.
  write_text(OwnedFile(uloCreateStream(folder.get(), "name")).get(), "text");
  // The inner storage is still open here; unlike an open stream with unplaced bytes, it does not
  // keep the root from closing well.
  EXPECT_EQ(uloCloseStorage(root.release()), 0);
  expect_gsf_reads("made.doc", {{"name/name", "text"}});
}

TEST_F(Documents, ReportEveryFailedWrite) {
  const Streams streams = {{"small", "text"}, {"large", random_bytes(14000)}};
  const size_t size = document_of(streams).size();
  // The room grows in half sectors and stays below the full size, so each run fails at another
  // point of the writing.
  for (size_t room = 0; room < size; room += 256) {
    // The limit is the first temporary and is destroyed last, so it also covers the closing of the
    // file.
    const bool sound = (FileSizeLimit(room), write_document(open_file("cut", ULO_CREATE | ULO_WRITE).get(), streams));
    EXPECT_FALSE(sound) << room;
  }
  for (const size_t count : {10, 5000}) {
    // Writes to /dev/full fail for lack of space. Storing the bytes in a stream still reports the
    // full count, for the small and the large one alike, and the failure appears on closing.
    const OwnedFile file = open_file("/dev/full", ULO_WRITE);
    UloFile* root = uloCreateStorage(file.get(), nullptr, "Root Entry");
    UloFile* stream = uloCreateStream(root, "s");
    EXPECT_EQ(write_text(stream, random_bytes(count)), static_cast<int32_t>(count));
    EXPECT_EQ(uloCloseStream(stream), -1);
    EXPECT_EQ(uloCloseStorage(root), -1);
  }
}

TEST_F(Documents, AreNotCompleteWhileAStreamIsOpen) {
  const OwnedFile file = open_file("made.doc", ULO_CREATE | ULO_WRITE);
  UloFile* root = uloCreateStorage(file.get(), nullptr, "Root Entry");
  UloFile* stream = uloCreateStream(root, "s");
  write_text(stream, "held back");
  // The stream's bytes have not been placed, so closing the root fails. From then on the stream is
  // cut off: it takes no more bytes and its own closing fails too, but the handle still has to be
  // closed.
  EXPECT_EQ(uloCloseStorage(root), -1);
  EXPECT_EQ(write_text(stream, "more"), 0);
  EXPECT_EQ(uloCloseStream(stream), -1);
}

TEST_F(Documents, LetAStreamsRecordPlaceItsBytesEarly) {
  const std::string bytes = random_bytes(5000);
  const OwnedFile file = open_file("made.doc", ULO_CREATE | ULO_WRITE);
  OwnedFile root(uloCreateStorage(file.get(), nullptr, "Root Entry"));
  const OwnedFile stream(uloCreateStream(root.get(), "large")), small(uloCreateStream(root.get(), "small"));
  const auto record = [](const OwnedFile& handle) {
    // The medium's instance is a memory handle whose data is a pointer to the inner record, which
    // the document functions below expect.
    return *lock_as<UloFile*>(reinterpret_cast<MemoryHandle>(record_of(handle.get()).medium->instance()));
  };
  write_text(stream.get(), bytes);
  write_text(small.get(), "text");
  // Size decides the place: 5000 bytes do not go to the MiniFAT and 4 bytes do not go to the FAT,
  // so both calls place nothing.
  EXPECT_EQ(uloDocWriteToMiniFAT(record(stream)) + uloDocWriteToFAT(record(small)), 0);
  // The first 4096 bytes were placed during the write, and this call places the 904 that were held
  // back.
  EXPECT_EQ(uloDocWriteToFAT(record(stream)), 5000 - 4096);
  EXPECT_EQ(uloDocWriteToMiniFAT(record(small)), 4);
  write_text(stream.get(), bytes);
  EXPECT_EQ(docFlush(record(stream)), 1);

  MemoryHandle instance = docMakeInstance(uloCreateStorage(file.get(), root.get(), "folder"));
  docFreeStream(&instance);
  EXPECT_EQ(instance, nullptr);
  // Both streams are still open, but their bytes have been placed, so the root closes without an
  // error.
  EXPECT_EQ(uloCloseStorage(root.release()), 0);
  expect_gsf_reads("made.doc", {{"large", bytes + bytes}, {"small", "text"}});
}

TEST_F(Documents, ThatAreDamagedFailCleanly) {
  const std::string large = random_bytes(5000), small = random_bytes(200);
  const std::string sound = document_of({{"large", large}, {"small", small}});
  // The links are changed in the first FAT sector, where the link of sector n lies 4 * n bytes
  // from the start.
  const size_t fat = sector_named_at(sound, kFirstFat);
  const uint32_t directory = word_at(sound, kDirectory), mini_stream = word_at(sound, entry_at(sound, 0) + kStart);
  // The stream is refused unless a case names its own result. In "long name" the low half, 0x42 =
  // 66, exceeds the 64 bytes of the field, and the 2 above it keeps the entry a stream. Link 128
  // is one past the table's end, so sectors 0 and 1 still give 1024 bytes. The vast stream ends
  // with its chain: 10 sectors are 5120 bytes, 120 more than were written.
  const struct {
    const char* damage;
    size_t offset;
    uint32_t value;
    std::string stream, expected = "refused";
  } cases[] = {
      {"signature", 0, 0, "large"},
      {"sector size", 30, 0x6000C, "large"},
      {"vast FAT", kFatCount, 0x7FFFFFFF, "large"},
      {"no FAT", kFatCount, 0, "large"},
      {"vast MiniFAT", kMiniFatCount, 0xFFFFFFFF, "large"},
      {"FAT outside the file", kFirstFat, 9999, "large"},
      {"circle in the directory's chain", fat + 4 * directory, directory, "large"},
      {"circle in the mini stream", fat + 4 * mini_stream, mini_stream, "small"},
      {"circle in a stream", fat + 4 * 3, 1, "large"},
      {"circle in a small stream", sector_named_at(sound, kMiniFat) + 4, 0, "small"},
      {"circle in the tree", entry_at(sound, 1) + kRight, 1, "small"},
      {"child outside the directory", entry_at(sound, 0) + kChild, 0x7FFFFFFF, "large"},
      {"long name", entry_at(sound, 1) + kNameLength, 0x20042, "large"},
      {"link outside the table", fat + 4, 128, "large", large.substr(0, 1024)},
      {"vast stream", entry_at(sound, 1) + kSize, 0xFFFFFFFF, "large", large + std::string(120, '\0')},
  };
  ASSERT_TRUE(read_stream(sound, "large") + read_stream(sound, "small") == large + small);
  for (const auto& [damage, offset, value, stream, expected] : cases) {
    EXPECT_TRUE(read_stream(with_word(sound, offset, value), stream) == expected) << damage;
  }

  const std::string vast = document_of(filling_fat(240));
  // The last word of a DIFAT sector names the next one. Pointing it back at the first sector makes
  // a circle that the reader has to notice.
  const size_t next_difat = sector_named_at(vast, kDifat) + kSectorSize - 4;
  EXPECT_EQ(read_stream(with_word(vast, next_difat, word_at(vast, kDifat)), "small"), "refused");
}

TEST_F(Documents, AreSearchedToTheEndOfALopsidedTree) {
  Streams streams;
  // The names have equal length and come in rising order, so each entry hangs to the right of the
  // one before. The last is 2000 levels deep, and the search must neither give up nor take the
  // depth for a circle.
  for (int i = 1000; i < 3000; ++i) streams.emplace_back(std::to_string(i), "");
  streams.back().second = "last";
  EXPECT_EQ(read_stream(document_of(streams), "2999"), "last");
}

TEST(SectorTables, AreFollowedAndGrown) {
  UloDocHeader header = {};
  UloSectorTable fat = {};
  // This makes the chain 2, 300, 5 and the circle 7, 8. Link 300 needs three sectors of 128 links,
  // and those not set are free up to the last, 383.
  for (const auto& [sector, next] : {std::pair(2u, 300u), {300, 5}, {5, kEndOfChain}, {7, 8}, {8, 7}}) {
    ASSERT_EQ(uloSetFATEntry(&header, &fat, sector, next), 1);
  }
  EXPECT_EQ(header.fat_sectors, 3u);
  EXPECT_EQ(fat.links[383], kFreeSector);
  // Byte 1023 lies in the chain's second sector, as 1023 / 512 = 1. Byte 192 would need a fourth
  // mini sector, 192 / 64 = 3, where the chain has already ended.
  EXPECT_EQ(uloGetSect(2, 1023, kSectorSize, &fat), 300u);
  EXPECT_EQ(uloGetSect(2, 192, kMiniSectorSize, &fat), kEndOfChain);
  EXPECT_EQ(uloGetEndSect(2, &fat), 5u);
  // A circle has no last sector, so the search gives the end mark instead of running forever.
  EXPECT_EQ(uloGetEndSect(7, &fat), kEndOfChain);
  std::free(fat.links);
}
