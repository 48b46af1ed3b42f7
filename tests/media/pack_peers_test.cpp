// Archives written by rarpack are read byte-exactly by two independent archivers (7-Zip and
// unar) and by our own reader, in every mode the writer has.

#include <gtest/gtest.h>

#include <map>

#include "media_test_support.h"

namespace {

using namespace media_test;
namespace fs = std::filesystem;

const fs::path kRarpack = fs::path(QUELLORIN_BUILD_DIR) / "rarpack";
// A script, not a native program, so the test starts it through node.
const fs::path kSevenZip =
    fs::path(QUELLORIN_SOURCE_DIR) / "tools/peers/node_modules/7z-wasm/bin/cli";

// The parameter is the string of writer options for one mode. The input tree is written once for
// the whole suite and only read afterwards; each mode adds its own archive and output directories
// beside it.
class PackPeersTest : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir();
    files_ = new std::map<std::string, Bytes>();
    auto& f = *files_;
    f["text/lz.txt"] = TextBytes(200000, 21);
    f["audio/tone2.raw"] = AudioBytes(80000, 2, 22);
    f["audio/tone4.raw"] = AudioBytes(30000, 4, 23);
    f["bin/random.bin"] = RandomBytes(50000, 24);
    f["empty.txt"] = {};
    // The random block is followed by its own copy, so the repeat can only be found 600000 bytes
    // back. With the text tail the file is 600000 + 600000 + 400000 = 1600000 bytes.
    Bytes block = RandomBytes(600000, 25);
    Bytes wrap = block;
    wrap.insert(wrap.end(), block.begin(), block.end());
    Bytes tail = TextBytes(400000, 26);
    wrap.insert(wrap.end(), tail.begin(), tail.end());
    f["big/wrap.bin"] = wrap;  // 1.6 MB: the window wraps
    // Many small files of differing sizes, from 100 bytes up to 100 + 37 * 149 = 5613.
    for (int i = 0; i < 150; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "many/f%03d.txt", i);
      f[name] = TextBytes(100 + 37 * i, 100 + i);
    }
    f["pics/photo.jpg"] = RandomBytes(30000, 27);
    for (const auto& [name, bytes] : f) WriteBytes(root_->path() / "in" / name, bytes);
  }
  static void TearDownTestSuite() {
    delete files_;
    delete root_;
  }

  static TempDir* root_;
  static std::map<std::string, Bytes>* files_;
};

TempDir* PackPeersTest::root_ = nullptr;
std::map<std::string, Bytes>* PackPeersTest::files_ = nullptr;

TEST_P(PackPeersTest, SevenZipUnarAndOurReaderAgree) {
  const fs::path dir = root_->path();
  // All modes share one directory, and the options hold spaces or nothing at all, so their hash
  // names the outputs instead.
  const std::string tag = std::to_string(std::hash<std::string>{}(GetParam()));
  const fs::path archive = dir / ("pack" + tag + ".rar");
  // GetParam() goes in unquoted so that the shell splits it into separate options; an empty mode
  // adds none.
  CommandResult made = RunCommand(Quote(kRarpack.string()) + " create " + Quote(archive.string()) +
                                  " --root " + Quote((dir / "in").string()) + " " + GetParam() +
                                  " text audio bin empty.txt big many pics");
  ASSERT_EQ(made.exitCode, 0) << made.output;

  ASSERT_TRUE(fs::exists(kSevenZip)) << "7-Zip peer missing: run scripts/install-deps.sh";
  const fs::path seven = dir / ("7z" + tag), unar = dir / ("unar" + tag);
  // Must exist before the command below changes into it; the archive is then one level up.
  fs::create_directories(seven);
  // The 7-Zip build sees the host file system relative to its working directory.
  CommandResult x7 =
      RunCommand("cd " + Quote(seven.string()) + " && node " + Quote(kSevenZip.string()) +
                 " x -y ../" + archive.filename().string());
  ASSERT_EQ(x7.exitCode, 0) << x7.output;
  CommandResult xu =
      RunCommand("unar -q -f -D -o " + Quote(unar.string()) + " " + Quote(archive.string()));
  ASSERT_EQ(xu.exitCode, 0) << xu.output;

  Bytes packed = ReadBytes(archive);
  for (const auto& [name, bytes] : *files_) {
    // Comparing inside EXPECT_TRUE keeps a failure down to the file name instead of printing
    // buffer contents.
    EXPECT_TRUE(ReadBytes(seven / name) == bytes) << "7-Zip: " << name;
    EXPECT_TRUE(fs::exists(unar / name) && ReadBytes(unar / name) == bytes) << "unar: " << name;
    Extraction ours = ExtractEntry(packed, name.c_str());
    EXPECT_EQ(ours.result, 1) << name;
    EXPECT_TRUE(ours.bytes == bytes) << "ours: " << name;
  }
}

// The empty string runs the writer with no mode option. In the last mode the upper-case JPG meets
// a lower-case photo.jpg, and raw names both audio files.
INSTANTIATE_TEST_SUITE_P(Modes, PackPeersTest,
                         ::testing::Values("", "--solid", "--audio", "--lz", "--store",
                                           "--solid --audio --store-ext jpg",
                                           "--store-ext JPG,raw"));

}  // namespace
