/*
 * Runs the built rarpack program through the shell and checks its exit codes, its messages and the
 * files it leaves behind. Exit code 0 means success, 1 a valid command that failed, and 2 wrong
 * usage. Inputs are written into a temporary directory, and some archives are built in memory so
 * that they can hold odd names or damaged bytes. RunRarpack wraps the commands that might hang or
 * that need shell limits.
 */
#include <gtest/gtest.h>

#include "media_test_support.h"

namespace {

using namespace media_test;
namespace fs = std::filesystem;

// Quoted once here because it is pasted straight into shell commands.
const std::string kRarpack = Quote((fs::path(QUELLORIN_BUILD_DIR) / "rarpack").string());

TEST(RarpackCliTest, CreatesListsAndExtracts) {
  TempDir dir;
  Bytes land = TextBytes(30000, 31), photo = RandomBytes(5000, 32);
  WriteBytes(dir.path() / "in/Data/Land.eld", land);
  WriteBytes(dir.path() / "in/texture/Terra/Photo.JPG", photo);
  std::string archive = Quote((dir.path() / "p.rar").string());
  // The shell halves the backslashes again, so rarpack receives texture\Terra\Photo.JPG and must
  // find it under forward slashes on disk. The extension is given as jpg and has to match JPG.
  CommandResult made = RunCommand(kRarpack + " create " + archive + " --root " +
                                  Quote((dir.path() / "in").string()) +
                                  " --store-ext jpg Data/Land.eld texture\\\\Terra\\\\Photo.JPG");
  ASSERT_EQ(made.exitCode, 0) << made.output;

  CommandResult listed = RunCommand(kRarpack + " list " + archive);
  ASSERT_EQ(listed.exitCode, 0) << listed.output;
  // The space after the directory names keeps "Data " from matching inside Data\Land.eld. None of
  // these directories was named on the command line, so create must add the parents itself.
  for (const char* expected :
       {"Data ", "Data\\Land.eld", "texture ", "texture\\Terra ", "texture\\Terra\\Photo.JPG"})
    EXPECT_NE(listed.output.find(expected), std::string::npos) << expected << "\n" << listed.output;
  // The JPEG is stored, the text compressed.
  EXPECT_NE(listed.output.find("5000       5000   0x30"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("0x33"), std::string::npos) << listed.output;

  fs::path out = dir.path() / "out.bin";
  // Asks in lower case and with a slash, so the command follows the reader's name matching.
  CommandResult got =
      RunCommand(kRarpack + " extract " + archive + " data/land.eld " + Quote(out.string()));
  EXPECT_EQ(got.exitCode, 0) << got.output;
  EXPECT_EQ(ReadBytes(out), land);

  CommandResult missing =
      RunCommand(kRarpack + " extract " + archive + " Data/None.eld " + Quote(out.string()));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("cannot extract Data/None.eld"), std::string::npos)
      << missing.output;
}

// Every command under a time limit, so an input read forever fails the test instead of
// hanging it; `limits` are shell commands run first (ulimit, trap).
CommandResult RunRarpack(const std::string& arguments, const std::string& limits = "") {
  // The limits run in the same bash that exec then replaces, so rarpack inherits them. On a
  // timeout the exit code is 124, which none of the tests expects.
  return RunCommand("timeout 20 bash -c " + Quote(limits + "exec " + kRarpack + " " + arguments));
}

TEST(RarpackCliTest, InputsThatAreNotRegularFilesOrTooLargeAreRefused) {
  TempDir dir;
  const fs::path huge = dir.path() / "huge.rar";  // sparse: 1 GiB and one byte, nothing written
  { std::ofstream(huge.string()).put('R'); }
  // One byte over is the smallest size that must be refused.
  fs::resize_file(huge, (std::uintmax_t{1} << 30) + 1);
  WriteBytes(dir.path() / "in/a.txt", TextBytes(100, 40));
  const std::string folder = Quote(dir.path().string());
  const std::string out = Quote((dir.path() / "out.bin").string());
  // The two devices never reach an end of file, so they have to be turned away by kind before any
  // attempt to read them whole.
  struct Case {
    std::string arguments;
    const char* says;
  } cases[] = {
      {"list " + folder, "not a regular file"},
      {"list /dev/zero", "not a regular file"},
      {"list /dev/urandom", "not a regular file"},
      {"list " + Quote(huge.string()), "1 GiB"},
      {"extract " + folder + " a.txt " + out, "not a regular file"},
      {"extract /dev/zero a.txt " + out, "not a regular file"},
      {"extract " + Quote(huge.string()) + " a.txt " + out, "1 GiB"},
  };
  for (const Case& c : cases) {
    CommandResult r = RunRarpack(c.arguments);
    EXPECT_EQ(1, r.exitCode) << c.arguments << "\n" << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.says)) << c.arguments << "\n" << r.output;
  }
  // The refused extractions must not have created the output file either.
  EXPECT_FALSE(fs::exists(dir.path() / "out.bin"));
}

// A write that fails part-way: the final name is left as it was (absent, or the old file) and no
// temporary file stays beside it. `ulimit -f` stands in for a full disk; the signal it raises is
// ignored so the write reports the failure instead.
TEST(RarpackCliTest, FailedWritesLeaveNothingUnderTheFinalName) {
  TempDir dir;
  const Bytes text = TextBytes(200000, 41);
  WriteBytes(dir.path() / "in/big.txt", text);
  const std::string archive = (dir.path() / "p.rar").string();
  // Made without the limit, as the extractions below need a whole archive. With --store the 200000
  // bytes are not compressed, so a later create also runs past 16 KiB.
  ASSERT_EQ(0, RunRarpack("create " + Quote(archive) + " --root " +
                          Quote((dir.path() / "in").string()) + " --store big.txt")
                   .exitCode);
  // An ignored signal stays ignored across exec, so rarpack gets the error "File too large" from
  // its write instead of being killed.
  const std::string tiny = "trap '' XFSZ; ulimit -f 16; ";  // 16 KiB per file
  const fs::path fresh = dir.path() / "out/fresh.bin", old = dir.path() / "out/old.bin";
  WriteBytes(old, {'o', 'l', 'd'});
  struct Case {
    const char* what;
    std::string arguments;
    std::string limits;
    fs::path target;
    const char* says;
  } cases[] = {
      {"extract, full", "extract " + Quote(archive) + " big.txt " + Quote(fresh.string()), tiny,
       fresh, "File too large"},
      {"extract over an old file, full",
       "extract " + Quote(archive) + " big.txt " + Quote(old.string()), tiny, old,
       "File too large"},
      {"create, full",
       "create " + Quote(fresh.string()) + " --root " + Quote((dir.path() / "in").string()) +
           " --store big.txt",
       tiny, fresh, "File too large"},
      {"extract to /dev/full", "extract " + Quote(archive) + " big.txt /dev/full", "", "/dev/full",
       "No space left on device"},
  };
  for (const Case& c : cases) {
    CommandResult r = RunRarpack(c.arguments, c.limits);
    EXPECT_EQ(1, r.exitCode) << c.what << "\n" << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.says)) << c.what << "\n" << r.output;
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadBytes(old));
  // Listing the directory catches a leftover temporary file under any name, which checks on the
  // two targets would miss.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path() / "out"))
    left.push_back(entry.path().filename());
  EXPECT_EQ(std::vector<std::string>{"old.bin"}, left);

  // Without the limit the same commands write the whole file.
  ASSERT_EQ(0,
            RunRarpack("extract " + Quote(archive) + " big.txt " + Quote(fresh.string())).exitCode);
  EXPECT_EQ(text, ReadBytes(fresh));
}

TEST(RarpackCliTest, ListedNamesShowControlCharactersEscaped) {
  TempDir dir;
  const fs::path archive = dir.path() / "p.rar";
  // Built directly, so the control bytes go into the stored name as they are.
  WriteBytes(archive, MakeArchive({File("red\x1b[31mname\ttab\x7f.txt", TextBytes(40, 42))}));
  CommandResult r = RunRarpack("list " + Quote(archive.string()));
  EXPECT_EQ(0, r.exitCode) << r.output;
  // The doubled backslashes stand for the visible text \x1b, \x09 and \x7f. The raw bytes must not
  // appear, or listing an archive could send control sequences to the terminal.
  EXPECT_NE(std::string::npos, r.output.find("red\\x1b[31mname\\x09tab\\x7f.txt")) << r.output;
  EXPECT_EQ(std::string::npos, r.output.find('\x1b'));
  EXPECT_EQ(std::string::npos, r.output.find('\x7f'));
}

TEST(RarpackCliTest, AFailedExtractionSaysWhy) {
  TempDir dir;
  const Bytes text = TextBytes(3000, 43);
  // Stored, so that one changed data byte shows up as a checksum mismatch and not as a decoding
  // error.
  Bytes archive = MakeArchive({File("a.txt", text, true)});
  const fs::path plain = dir.path() / "plain.rar", encrypted = dir.path() / "enc.rar",
                 altered = dir.path() / "altered.rar";
  WriteBytes(plain, archive);
  Bytes e = archive;
  // Offset 3 is the low byte of the entry's flags, where 0x04 marks encryption.
  e[kFirstEntry + 3] |= 0x04;
  WriteBytes(encrypted, e);
  Bytes a = archive;
  // The archive ends with the entry's data, so the tenth byte from the end belongs to the content
  // and the header stays whole.
  a[a.size() - 10] ^= 1;
  WriteBytes(altered, a);
  const std::string out = Quote((dir.path() / "out.bin").string());
  struct Case {
    fs::path archive;
    const char* name;
    const char* says;
  } cases[] = {
      {plain, "b.txt", "no entry of that name"},
      {encrypted, "a.txt", "encrypted"},
      {altered, "a.txt", "checksum mismatch"},
  };
  for (const Case& c : cases) {
    CommandResult r = RunRarpack("extract " + Quote(c.archive.string()) + " " + c.name + " " + out);
    EXPECT_EQ(1, r.exitCode) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.says)) << c.says << "\n" << r.output;
  }
}

// Wrong usage gives 2, while a well-formed command naming an absent file gives 1, so a calling
// script can tell the two apart.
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
