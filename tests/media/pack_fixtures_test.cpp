// Archives made by the real archiver: every entry marked ok comes out byte-identical, every
// entry marked fail fails cleanly.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "media_test_support.h"

namespace {

using namespace media_test;

const std::filesystem::path kFixtures = std::filesystem::path(QUELLORIN_FIXTURES_DIR) / "rar";

// One row of expect.tsv. The size and hash are compared only where the outcome is ok.
struct Expectation {
  std::string archive, entry, outcome, sha256;
  std::size_t size;
};

// Splits each line at its tabs in the fixed order archive, entry, outcome, hash, size. If the file
// can't be opened, the reads fail at once and the list comes back empty.
std::vector<Expectation> ReadExpectations() {
  std::vector<Expectation> rows;
  std::ifstream in(kFixtures / "expect.tsv");
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Expectation e;
    std::string size;
    std::getline(fields, e.archive, '\t');
    std::getline(fields, e.entry, '\t');
    std::getline(fields, e.outcome, '\t');
    std::getline(fields, e.sha256, '\t');
    std::getline(fields, size, '\t');
    // std::stoul throws on a field that doesn't start with a number, so rows marked fail need a
    // size too.
    e.size = std::stoul(size);
    rows.push_back(e);
  }
  return rows;
}

TEST(PackFixturesTest, EveryEntryHasItsExpectedOutcome) {
  std::vector<Expectation> rows = ReadExpectations();
  ASSERT_FALSE(rows.empty()) << "no fixtures under " << kFixtures;
  int ok = 0, failed = 0;
  for (const Expectation& e : rows) {
    Bytes archive = ReadBytes(kFixtures / e.archive);
    ASSERT_FALSE(archive.empty()) << e.archive;
    Extraction x = ExtractEntry(archive, e.entry.c_str());
    if (e.outcome == "ok") {
      EXPECT_EQ(x.result, 1) << e.archive << " " << e.entry;
      EXPECT_EQ(x.bytes.size(), e.size) << e.archive << " " << e.entry;
      EXPECT_EQ(Sha256Hex(x.bytes), e.sha256) << e.archive << " " << e.entry;
      ++ok;
    } else if (e.outcome == "fail") {
      EXPECT_TRUE(x.FailedCleanly()) << e.archive << " " << e.entry;
      ++failed;
    }
  }
  // Both outcomes must occur, or a table holding only one of them would pass with the other branch
  // never run.
  EXPECT_GT(ok, 0);
  EXPECT_GT(failed, 0);
}

// The password is handed over and the extraction must still fail.
TEST(PackFixturesTest, EncryptedEntryFailsWithItsPassword) {
  Bytes archive = ReadBytes(kFixtures / "v20enc-m3_junrar-rar20-password-compressed.rar");
  ASSERT_FALSE(archive.empty());
  EXPECT_TRUE(ExtractEntry(archive, "SECRET.TXT", "password").FailedCleanly());
}

TEST(PackFixturesTest, DamagedFixturesNeverSucceedWithWrongBytes) {
  // Flip each byte of a small real archive in turn: the entry either comes out exactly or the
  // extraction fails cleanly.
  Bytes archive = ReadBytes(kFixtures / "v20-m3-unix_clam-v2.rar");
  ASSERT_FALSE(archive.empty());
  Bytes good = ExtractEntry(archive, "clam.exe").bytes;
  // The loop below takes these bytes as its reference, so a failed extraction has to stop the test
  // here.
  ASSERT_EQ(good.size(), 544u);
  for (std::size_t i = 0; i < archive.size(); ++i) {
    Bytes damaged = archive;
    // XOR with a nonzero value changes whatever byte it meets: 0x00 becomes 0x5A and 0x5A becomes
    // 0x00.
    damaged[i] ^= 0x5A;
    Extraction x = ExtractEntry(damaged, "clam.exe");
    if (x.result == 1)
      EXPECT_EQ(x.bytes, good) << "byte " << i;
    else
      EXPECT_TRUE(x.FailedCleanly()) << "byte " << i;
  }
}

}  // namespace
