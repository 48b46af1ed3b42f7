/*
 * Checks the archive reader on small archives built in memory. Most tests copy the fixture's
 * five-entry archive, change one header field or data byte at a computed offset, and expect either
 * the exact bytes or a clean failure. Offsets rest on the layout of an entry: 32 fixed header
 * bytes, the name, then the data. The rest cover listing, reuse of one MediaPack, threads, solid
 * archives and the reason reported for each refusal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media_test_support.h"

namespace {

using namespace media_test;

// Field offsets inside an entry header.
constexpr std::size_t kFlags = 3, kHeadSize = 5, kPackSize = 7, kUnpackedSize = 11, kFileCrc = 16,
                      kVersion = 24, kMethod = 25;

// GoogleTest builds a new fixture object for each test, so no change to the archive carries over.
// The grass entry is stored, which lets tests find its plain bytes inside the archive.
class PackReaderTest : public ::testing::Test {
 protected:
  Bytes land = TextBytes(20000, 1);
  Bytes grass = RandomBytes(3000, 2);
  Bytes last = TextBytes(5000, 3);
  // Data (dir), Data\Land.eld (compressed), texture\Grass5.tga (stored), empty.bin, last.txt.
  Bytes archive = MakeArchive({Directory("Data"), File("Data\\Land.eld", land),
                               File("texture\\Grass5.tga", grass, true), File("empty.bin", {}),
                               File("last.txt", last)});
  // A directory has no data, so the second header begins 32 + 4 = 36 bytes after the first. The 13
  // letters of Data\Land.eld then put its data at landHeader + 45.
  std::size_t landHeader = kFirstEntry + 32 + 4;  // after the 4-letter directory entry
};

TEST_F(PackReaderTest, FindsEntriesWhateverTheCaseOrSeparator) {
  for (const char* name : {"Data/Land.eld", "data\\land.ELD", "DATA_LAND.ELD"}) {
    Extraction x = ExtractEntry(archive, name);
    EXPECT_EQ(x.result, 1) << name;
    EXPECT_EQ(x.bytes, land) << name;
  }
  Extraction stored = ExtractEntry(archive, "Texture/grass5.tga");
  EXPECT_EQ(stored.result, 1);
  EXPECT_EQ(stored.bytes, grass);
}

TEST_F(PackReaderTest, MissingNameFailsCleanlyAndTheNextCallWorks) {
  // One letter short of a stored name, so a lookup that accepts prefixes would wrongly succeed.
  EXPECT_TRUE(ExtractEntry(archive, "Data/Land.el").FailedCleanly());
  EXPECT_TRUE(ExtractEntry(archive, "Data/Missing.eld").FailedCleanly());
  EXPECT_EQ(ExtractEntry(archive, "Data/Land.eld").bytes, land);
}

TEST_F(PackReaderTest, TwoCallsOnOneMediaPackBothStartAtTheFirstByte) {
  MediaPack pack{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
  // The order matters: Land.eld lies before last.txt, so the second lookup succeeds only if it
  // starts again from the front of the pack instead of going on from where the first one ended.
  for (const char* name : {"last.txt", "Data/Land.eld"}) {
    std::uint8_t* out = nullptr;
    std::uint32_t length = 0;
    ASSERT_EQ(PackExtract(&out, &length, name, &pack, kMediaPackPassword), 1) << name;
    EXPECT_EQ(Bytes(out, out + length), name[0] == 'l' ? last : land);
    // The caller owns the buffer and releases it with free, not delete.
    std::free(out);
  }
}

TEST_F(PackReaderTest, NullPasswordBehavesAsEmpty) {
  EXPECT_EQ(ExtractEntry(archive, "Data/Land.eld", nullptr).bytes, land);
}

TEST_F(PackReaderTest, ZeroSizeEntryGivesAnEmptyBufferToFree) {
  MediaPack pack{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
  std::uint8_t* out = nullptr;
  // Starts at a wrong value so that the check for 0 proves the call wrote it. The non-null buffer
  // sets an empty entry apart from a failure, which leaves the pointer null.
  std::uint32_t length = 99;
  ASSERT_EQ(PackExtract(&out, &length, "empty.bin", &pack, nullptr), 1);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(length, 0u);
  std::free(out);
}

TEST_F(PackReaderTest, LastEntryEndingAtThePackEndIsFoundAndATruncatedOneFails) {
  EXPECT_EQ(ExtractEntry(archive, "last.txt").bytes, last);
  // Losing one byte leaves the last header whole but its data one byte short, the smallest cut
  // that must be refused.
  Bytes cut(archive.begin(), archive.end() - 1);
  EXPECT_TRUE(ExtractEntry(cut, "last.txt").FailedCleanly());
  EXPECT_TRUE(ExtractEntry(archive, "nothing.here").FailedCleanly());
}

TEST(PackReaderEmptyTest, PacksWithoutEntriesFail) {
  // The packs tried below stop at successive points before the first entry: no bytes at all, three
  // bytes of the signature, the whole signature, and the headers with no entry after them.
  Bytes signatureOnly = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  Bytes headersOnly = MakeArchive({});
  for (const Bytes& b : {Bytes{}, Bytes{0x52, 0x61, 0x72}, signatureOnly, headersOnly})
    EXPECT_TRUE(ExtractEntry(b, "Data/Land.eld").FailedCleanly()) << b.size();

  MediaPack missing{nullptr, 0, 0};
  std::uint8_t* out = nullptr;
  // Non-zero at first, so the last check shows that a failure clears the length as well.
  std::uint32_t length = 5;
  EXPECT_EQ(PackExtract(&out, &length, "Data/Land.eld", &missing, nullptr), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(length, 0u);
}

TEST(PackReaderSignatureTest, OnlyTheTwoKnownSignaturesOpen) {
  Bytes a = MakeArchive({File("a.txt", TextBytes(100, 4))});
  Bytes alt = a;
  const char unique[] = "UniquE!";
  // Seven characters replace the seven-byte signature, without the literal's closing zero; the
  // headers behind it stay as they were.
  std::copy(unique, unique + 7, alt.begin());
  EXPECT_EQ(ExtractEntry(alt, "a.txt").result, 1);
  Bytes old = a;
  const char older[] = "RE~^";
  std::copy(older, older + 4, old.begin());
  EXPECT_TRUE(ExtractEntry(old, "a.txt").FailedCleanly());
}

// The broken header is the directory's, which the walk must cross to reach Land.eld. A head size
// of 0 with no data would leave the walk on the same block for ever; 6 is the largest size that is
// still too small.
TEST_F(PackReaderTest, HeadSizeBelowSevenEndsTheWalk) {
  for (std::uint32_t size : {0u, 6u}) {
    Bytes broken = archive;
    Put16(broken, kFirstEntry + kHeadSize, size);
    EXPECT_TRUE(ExtractEntry(broken, "Data/Land.eld").FailedCleanly()) << size;
  }
}

// In 32 bits the head size 36 plus 0xFFFFFFDC wraps to 0, which would visit the same block again
// without end. One less, 0xFFFFFFDB, gives -1, the byte before the block.
TEST_F(PackReaderTest, NextBlockAtOrBeforeItsStartEndsTheWalk) {
  // The directory entry has head size 36; these pack sizes put the next block at its start,
  // before it, and (signed) far before it.
  for (std::uint32_t packSize : {0x100000000ull - 36, 0x100000000ull - 37, 0x80000000ull}) {
    Bytes broken = archive;
    Put32(broken, kFirstEntry + kPackSize, packSize);
    EXPECT_TRUE(ExtractEntry(broken, "Data/Land.eld").FailedCleanly()) << std::hex << packSize;
  }
}

TEST_F(PackReaderTest, EntryNamesListTheHeadersUpToWhereTheWalkWouldEnd) {
  using Names = std::vector<std::string>;
  const Names all = {"Data", "Data\\Land.eld", "texture\\Grass5.tga", "empty.bin", "last.txt"};
  Bytes cut = archive;  // ends inside Land.eld's data: the walk stops at the next header
  // The cut falls 50 bytes into Land.eld's data. Its header is whole, so the name is still listed
  // although the entry could not be extracted.
  cut.resize(landHeader + 32 + 13 + 50);
  Bytes wrapped = archive;  // Land.eld's next block lies before it
  // Here the header itself is refused, so unlike in the cut archive Land.eld is missing from the
  // expected list.
  Put32(wrapped, landHeader + kPackSize, 0x80000000u);
  const Bytes empty;
  struct Case {
    const char* what;
    const Bytes& bytes;
    Names expected;
  };
  const Case cases[] = {
      {"whole archive", archive, all},
      {"cut short", cut, {"Data", "Data\\Land.eld"}},
      {"a header pointing backwards", wrapped, {"Data"}},
      {"no pack", empty, {}},
  };
  for (const Case& c : cases) {
    // The cursor starts at 7, not 0, so that a listing which moves it or resets it would both
    // show.
    MediaPack pack{c.bytes.empty() ? nullptr : c.bytes.data(),
                   static_cast<std::uint32_t>(c.bytes.size()), 7};
    EXPECT_EQ(PackEntryNames(pack), c.expected) << c.what;
    EXPECT_EQ(pack.cursor, 7u) << c.what;
  }
}

TEST_F(PackReaderTest, ThreadsExtractSideBySide) {
  // Each thread reads the archive through its own MediaPack; none may see another's entry.
  const std::pair<const char*, const Bytes*> wanted[] = {
      {"Data/Land.eld", &land}, {"texture/grass5.tga", &grass}, {"last.txt", &last}};
  // Threads only count their errors; the total is checked once, after all have been joined. It is
  // atomic because six threads may add to it.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      MediaPack pack{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
      for (int i = 0; i < 40; ++i) {
        // Neighbouring threads begin with different entries: thread 0 with Land.eld, 1 with
        // Grass5.tga, 2 with last.txt, 3 with Land.eld again. Each then cycles through all three,
        // so calls for different entries overlap.
        const auto& [name, bytes] = wanted[(t + i) % 3];
        std::uint8_t* out = nullptr;
        std::uint32_t length = 0;
        if (PackExtract(&out, &length, name, &pack, kMediaPackPassword) != 1 ||
            Bytes(out, out + length) != *bytes)
          ++wrong;
        // Runs after a failed call too; free accepts a null pointer.
        std::free(out);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(PackReaderTest, AlteredDataOrCrcFails) {
  Bytes compressed = archive;
  // Past the 32 fixed bytes and the 13-letter name, this is byte 100 of the compressed data.
  compressed[landHeader + 32 + 13 + 100] ^= 0x10;
  EXPECT_TRUE(ExtractEntry(compressed, "Data/Land.eld").FailedCleanly());

  Bytes crc = archive;
  crc[landHeader + kFileCrc] ^= 1;
  EXPECT_TRUE(ExtractEntry(crc, "Data/Land.eld").FailedCleanly());

  Bytes stored = archive;
  // Works only because this entry is stored: its bytes stand in the archive unchanged.
  auto at = std::search(stored.begin(), stored.end(), grass.begin(), grass.end());
  ASSERT_NE(at, stored.end());
  at[100] ^= 0x01;
  EXPECT_TRUE(ExtractEntry(stored, "texture/Grass5.tga").FailedCleanly());
  // Damage inside one entry's data must not stop the walk from reaching the entries after it.
  EXPECT_EQ(ExtractEntry(stored, "last.txt").bytes, last);
}

TEST_F(PackReaderTest, VersionNeededMustLieBetween13And20) {
  struct Case {
    std::uint8_t version;
    int result;
  };
  // Both ends of the range are tested from either side: 13 and 20 pass, 12 and 21 fail. The patch
  // does not renew the header's own checksum, so a stale one must not by itself refuse an entry
  // that otherwise decodes.
  for (Case c : {Case{20, 1}, Case{13, 1}, Case{29, 0}, Case{12, 0}, Case{21, 0}}) {
    Bytes b = archive;
    b[landHeader + kVersion] = c.version;
    EXPECT_EQ(ExtractEntry(b, "Data/Land.eld").result, c.result) << int(c.version);
  }
}

TEST_F(PackReaderTest, EncryptedEntryIsRefusedEvenWithAPassword) {
  Bytes b = archive;
  // Only the flag changes; the data is still plain. The refusal therefore comes from the header
  // bit, whatever password is given.
  b[landHeader + kFlags] |= 0x04;
  EXPECT_TRUE(ExtractEntry(b, "Data/Land.eld", "secret").FailedCleanly());
  EXPECT_TRUE(ExtractEntry(b, "Data/Land.eld", nullptr).FailedCleanly());
}

// Inserts a block of `type` with `data` bytes of data in front of the directory entry.
Bytes WithBlockInFront(const Bytes& archive, std::uint8_t type, std::size_t data) {
  // Seven bytes common to all blocks, then a four-byte data size, which makes the head size 11.
  // With 40 data bytes the block is 51 bytes long.
  Bytes block(7 + 4, 0);
  block[2] = type;
  // This flag says that a data size follows the common part. Without it the walk would step over
  // the 11 header bytes only and land in the filler.
  Put16(block, 3, 0x8000);
  Put16(block, 5, 11);
  Put32(block, 7, static_cast<std::uint32_t>(data));
  block.resize(block.size() + data, 0xAB);
  // The signature and archive header stay in front; the new block goes exactly where the first
  // entry began.
  Bytes b(archive.begin(), archive.begin() + kFirstEntry);
  b.insert(b.end(), block.begin(), block.end());
  b.insert(b.end(), archive.begin() + kFirstEntry, archive.end());
  return b;
}

TEST_F(PackReaderTest, OtherBlocksAreSkippedButASubBlockEndsTheWalk) {
  // The two blocks differ in type alone, so the type decides whether the walk goes on.
  EXPECT_EQ(ExtractEntry(WithBlockInFront(archive, 0x7A, 40), "Data/Land.eld").bytes, land);
  EXPECT_TRUE(ExtractEntry(WithBlockInFront(archive, 0x77, 40), "Data/Land.eld").FailedCleanly());
}

TEST_F(PackReaderTest, UnpackedSizesTheDataCannotHoldFailBeforeAllocating) {
  Bytes compressed = archive;
  // Nearly 4 GiB claimed for an entry whose real content is 20000 bytes.
  Put32(compressed, landHeader + kUnpackedSize, 0xFFFFFFF0u);
  EXPECT_TRUE(ExtractEntry(compressed, "Data/Land.eld").FailedCleanly());

  Bytes stored = MakeArchive({File("s.bin", RandomBytes(64, 5), true)});
  // Stored data cannot grow, so 65 bytes claimed for 64 held is the smallest excess.
  Put32(stored, kFirstEntry + kUnpackedSize, 65);
  EXPECT_TRUE(ExtractEntry(stored, "s.bin").FailedCleanly());
}

TEST_F(PackReaderTest, EveryFailureSaysWhy) {
  // Works on a fresh copy each time, so the cases below do not build on each other's changes.
  auto changed = [&](auto change) {
    Bytes b = archive;
    change(b);
    return b;
  };
  auto storedAt =
      std::search(archive.begin(), archive.end(), grass.begin(), grass.end()) - archive.begin();
  Bytes endBlock = archive;  // the format's 7-byte end-of-archive block after the last entry
  endBlock.insert(endBlock.end(), {0x3D, 0xC4, 0x7B, 0x00, 0x40, 0x07, 0x00});
  struct Case {
    const char* what;
    Bytes bytes;
    const char* name;
    PackRefusal expected;
  };
  // The cuts follow the layout: 12 bytes end behind the signature inside the archive header,
  // landHeader + 20 ends inside the 32 fixed bytes, and storedAt + 100 keeps 100 of 3000 data
  // bytes. An altered CRC field and altered data both leave the two disagreeing, yet the first
  // must be reported as a damaged header and the second as a checksum mismatch.
  const Case cases[] = {
      {"found", archive, "Data/Land.eld", PackRefusal::kNone},
      {"missing name", archive, "Data/None.eld", PackRefusal::kNotFound},
      {"missing before an end block", endBlock, "Data/None.eld", PackRefusal::kNotFound},
      {"older signature", changed([](Bytes& b) { std::copy_n("RE~^", 4, b.begin()); }),
       "Data/Land.eld", PackRefusal::kNotAPack},
      {"archive header cut", Bytes(archive.begin(), archive.begin() + 12), "Data/Land.eld",
       PackRefusal::kNotAPack},
      {"head size below 7", changed([&](Bytes& b) { Put16(b, kFirstEntry + kHeadSize, 6); }),
       "Data/Land.eld", PackRefusal::kDamagedHeader},
      {"a header cut short", Bytes(archive.begin(), archive.begin() + landHeader + 20),
       "Data/Land.eld", PackRefusal::kDamagedHeader},
      {"file CRC field altered", changed([&](Bytes& b) { b[landHeader + kFileCrc] ^= 1; }),
       "Data/Land.eld", PackRefusal::kDamagedHeader},
      {"sub-block in front", WithBlockInFront(archive, 0x77, 40), "Data/Land.eld",
       PackRefusal::kSubBlock},
      {"encrypted", changed([&](Bytes& b) { b[landHeader + kFlags] |= 0x04; }), "Data/Land.eld",
       PackRefusal::kEncrypted},
      {"version 12", changed([&](Bytes& b) { b[landHeader + kVersion] = 12; }), "Data/Land.eld",
       PackRefusal::kOlderMethod},
      {"version 29", changed([&](Bytes& b) { b[landHeader + kVersion] = 29; }), "Data/Land.eld",
       PackRefusal::kNewerMethod},
      {"continued from the previous volume",
       changed([&](Bytes& b) { b[landHeader + kFlags] |= 0x01; }), "Data/Land.eld",
       PackRefusal::kOtherVolume},
      {"continued in the next volume", changed([&](Bytes& b) { b[landHeader + kFlags] |= 0x02; }),
       "Data/Land.eld", PackRefusal::kOtherVolume},
      {"stored data altered", changed([&](Bytes& b) { b[storedAt + 100] ^= 1; }),
       "texture/Grass5.tga", PackRefusal::kChecksumMismatch},
      {"stored data cut", Bytes(archive.begin(), archive.begin() + storedAt + 100),
       "texture/Grass5.tga", PackRefusal::kDamagedData},
  };
  for (const Case& c : cases) {
    Extraction x = ExtractEntry(c.bytes, c.name);
    // Cast to int so that a failure prints the two codes as numbers.
    EXPECT_EQ(static_cast<int>(c.expected), static_cast<int>(x.refusal))
        << c.what << ": " << PackRefusalText(x.refusal);
    EXPECT_EQ(c.expected == PackRefusal::kNone ? 1 : 0, x.result) << c.what;
  }
}

TEST_F(PackReaderTest, DataStartsAfterTheWholeHeader) {
  // A header may carry more than its name; the data follows the header, not the name.
  Bytes b(archive.begin(), archive.begin() + landHeader);
  Bytes entry(archive.begin() + landHeader, archive.end());
  // The name ends at byte 45 and the head size becomes 49. A reader that took the data to start
  // after the name would begin four bytes early.
  std::size_t nameEnd = 32 + 13;
  Put16(entry, kHeadSize, static_cast<std::uint32_t>(nameEnd + 4));
  entry.insert(entry.begin() + nameEnd, {1, 2, 3, 4});
  b.insert(b.end(), entry.begin(), entry.end());
  EXPECT_EQ(ExtractEntry(b, "Data/Land.eld").bytes, land);
  // Finding a later entry shows that the step to the next block uses the enlarged head size too.
  EXPECT_EQ(ExtractEntry(b, "last.txt").bytes, last);
}

TEST_F(PackReaderTest, OverlongRequestMatchesNothing) {
  std::string name(300, 'a');
  // A null name is treated like one that is not there.
  EXPECT_TRUE(ExtractEntry(archive, name.c_str()).FailedCleanly());
  EXPECT_TRUE(ExtractEntry(archive, nullptr).FailedCleanly());
}

TEST(PackReaderOrderTest, TheFirstMatchingEntryWins) {
  Bytes first = TextBytes(50, 6), second = TextBytes(60, 7);
  // The two names are equal under the matching rules, as '\\' and '_' are both separators. The
  // contents differ in length, so picking the wrong entry cannot go unnoticed.
  Bytes b = MakeArchive({File("a\\b.txt", first), File("A_B.TXT", second)});
  EXPECT_EQ(ExtractEntry(b, "a/b.txt").bytes, first);
}

TEST(PackReaderSolidTest, EveryEntryOfASolidArchiveDecodes) {
  // The first two texts share their second argument, and the size check at the end relies on
  // two.txt repeating content of one.txt. The audio entry stands before three.txt, so the decoder
  // has to get past it to reach the last text.
  std::vector<PackInputEntry> entries = {
      Directory("Data"), File("Data\\one.txt", TextBytes(70000, 8)),
      File("Data\\two.txt", TextBytes(50000, 8)), File("Data\\tone.raw", AudioBytes(30000, 2, 9)),
      File("Data\\three.txt", TextBytes(40000, 10))};
  Bytes b = MakeArchive(entries, /*solid=*/true);
  for (const PackInputEntry& e : entries) {
    if (e.isDirectory) continue;
    // Each call asks for one entry alone, so a later entry comes out right only if the data before
    // it in the solid stream is decoded as well.
    Extraction x = ExtractEntry(b, e.storedName.c_str());
    EXPECT_EQ(x.result, 1) << e.storedName;
    EXPECT_EQ(x.bytes, e.bytes) << e.storedName;
  }
  // The second entry only packs small because it continues the first one's window.
  std::vector<PackWrittenEntry> solidSizes, plainSizes;
  MakeArchive(entries, true, PackStreamMode::kAuto, &solidSizes);
  MakeArchive(entries, false, PackStreamMode::kAuto, &plainSizes);
  // Index 2 is two.txt, since the directory is entry 0. It must take less than half the space it
  // needs when packed on its own.
  EXPECT_LT(solidSizes[2].packedSize * 2, plainSizes[2].packedSize);
}

}  // namespace
