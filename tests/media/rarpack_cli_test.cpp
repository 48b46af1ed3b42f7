#include <gtest/gtest.h>

#include "media_test_support.h"

namespace {

using namespace media_test;
namespace fs = std::filesystem;

const std::string kRarpack = Quote((fs::path(QUELLORIN_BUILD_DIR) / "rarpack").string());

TEST(RarpackCliTest, CreatesListsAndExtracts) {
  TempDir dir;
  Bytes land = TextBytes(30000, 31), photo = RandomBytes(5000, 32);
  WriteBytes(dir.path() / "in/Data/Land.eld", land);
  WriteBytes(dir.path() / "in/texture/Terra/Photo.JPG", photo);
  std::string archive = Quote((dir.path() / "p.rar").string());
  CommandResult made = RunCommand(kRarpack + " create " + archive + " --root " +
                           Quote((dir.path() / "in").string()) +
                           " --store-ext jpg Data/Land.eld texture\\\\Terra\\\\Photo.JPG");
  ASSERT_EQ(made.exitCode, 0) << made.output;

  CommandResult listed = RunCommand(kRarpack + " list " + archive);
  ASSERT_EQ(listed.exitCode, 0) << listed.output;
  for (const char* expected : {"Data ", "Data\\Land.eld", "texture ", "texture\\Terra ",
                               "texture\\Terra\\Photo.JPG"})
    EXPECT_NE(listed.output.find(expected), std::string::npos) << expected << "\n" << listed.output;
  // The JPEG is stored, the text compressed.
  EXPECT_NE(listed.output.find("5000       5000   0x30"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("0x33"), std::string::npos) << listed.output;

  fs::path out = dir.path() / "out.bin";
  CommandResult got = RunCommand(kRarpack + " extract " + archive + " data/land.eld " + Quote(out.string()));
  EXPECT_EQ(got.exitCode, 0) << got.output;
  EXPECT_EQ(ReadBytes(out), land);

  CommandResult missing = RunCommand(kRarpack + " extract " + archive + " Data/None.eld " + Quote(out.string()));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("cannot extract Data/None.eld"), std::string::npos) << missing.output;
}

TEST(RarpackCliTest, RefusesBadUsageAndMissingInput) {
  TempDir dir;
  EXPECT_EQ(RunCommand(kRarpack + " create").exitCode, 2);
  EXPECT_EQ(RunCommand(kRarpack + " frobnicate").exitCode, 2);
  EXPECT_EQ(RunCommand(kRarpack + " create x.rar a.txt").exitCode, 2);  // no --root
  CommandResult absent = RunCommand(kRarpack + " create " + Quote((dir.path() / "x.rar").string()) +
                             " --root " + Quote(dir.path().string()) + " nothing.txt");
  EXPECT_EQ(absent.exitCode, 1);
  EXPECT_NE(absent.output.find("no such file"), std::string::npos);
  CommandResult help = RunCommand(kRarpack + " --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("--store-ext"), std::string::npos);
}

}  // namespace
