/*
 * Saves and loads the saver settings through the registry-style calls, which the SDL host keeps in
 * a key file, and checks both the values and the file left on disk. Each fixture test gets its own
 * temporary configuration folder through XDG_CONFIG_HOME, with the host installed after that is
 * set. A typical test writes a file by hand, reads it over the defaults, changes a value, stores
 * it, and then examines the text, mode or number of entries. Cases that need other rights, a
 * redirected stderr or a full disk run in a forked child, which reports back through its exit
 * status.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>

#include <functional>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/sdl/keyfile_registry.h"
#include "platform/os/sdl/sdl_os_host.h"
#include "shell/saver_settings.h"

namespace {

// A file that is missing or cannot be opened reads as an empty string, so comparing with known
// contents also proves that the file is there.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates a file that already exists, which leaves its mode as it was; tests that care about the
// mode set it after this call.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Hidden names count too, so a leftover temporary file is noticed whatever it is called. A folder
// that cannot be opened counts as 0.
int CountEntries(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) ++n;
    closedir(d);
  }
  return n;
}

// Runs the check with the rights of an ordinary user: as root (as in a container) the check
// runs in a child that has dropped to "nobody", since root ignores permission bits.
bool AsOrdinaryUser(const std::function<bool()>& check) {
  if (geteuid() != 0) return check();
  pid_t child = fork();
  if (child == 0) {
    // The group has to go first: once the user id is dropped, the process may no longer change its
    // group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    // Leaves without running destructors or the test framework's exit work, which belong to the
    // parent. Only the exit status gets back; variables the check changes in the child are lost.
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child that was killed by a signal, or could not drop its rights, counts as a failed check.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The SDL host's registry needs no display: it only reads and writes the key file.
class SettingsFileTest : public ::testing::Test {
 protected:
  // Only the root folder is made here. The settings folder and file are just paths at this point,
  // so a test can see whether the code creates them.
  void SetUp() override {
    char pattern[] = "/tmp/qsettingsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because the setenv below may invalidate the pointer that getenv returned.
    if (old) savedConfig = old, hadConfig = true;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    folder = root + "/orvandel";
    file = folder + "/quellorin.ini";
    SetOsHost(&host);
  }
  void TearDown() override {
    SetOsHost(nullptr);
    if (hadConfig) {
      setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::string command = "rm -rf '" + root + "'";
    // A test may have left the folder without write permission, and then rm could not remove the
    // files in it. Where the folder was never made, this fails harmlessly.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  SdlOsHost host;
  std::string root, folder, file, savedConfig;
  // Tells a variable that was not set from one that was set but empty, so TearDown can restore
  // either state.
  bool hadConfig = false;
};

TEST_F(SettingsFileTest, PathFollowsXdgConfigHome) {
  EXPECT_EQ(SettingsFilePath(), file);
  // A relative path in this variable is ignored, and the path falls back to .config under the home
  // folder. The path is worked out at each call, so the change takes effect at once.
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    EXPECT_EQ(SettingsFilePath(), std::string(home) + "/.config/orvandel/quellorin.ini");
  }
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
}

// Only a store makes the file: a run that only reads leaves no trace.
TEST_F(SettingsFileTest, FirstReadCreatesNothingAndWritesRoundTrip) {
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(std::memcmp(&s, &kDefaultSettings, sizeof(s)), 0);
  struct stat info {};
  EXPECT_NE(stat(folder.c_str(), &info), 0) << "reading made the folder";
  // Opening for writing succeeds even though there is no file yet; the file appears only once a
  // value is stored.
  HKEY key = OpenSettingsKey(KEY_WRITE);  // opened for writing, closed without a value set
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(CloseSettingsKey(key, true));
  EXPECT_NE(stat(file.c_str(), &info), 0) << "an open without a store made the file";

  s.Width = 1280;
  s.GmCntrl = 150;
  s.ShowFPS = TRUE;
  s.Music = FALSE;
  // Numbers are stored as they are, but on/off settings are stored as 2 for on and 1 for off, so
  // TRUE for ShowFPS becomes 2 and FALSE for Music becomes 1.
  WriteSettings(s);
  std::string text = ReadAll(file);
  EXPECT_NE(text.find("[Quellorin]"), std::string::npos);
  EXPECT_NE(text.find("Width=1280"), std::string::npos);
  EXPECT_NE(text.find("ShowFPS=2"), std::string::npos);
  EXPECT_NE(text.find("Music=1"), std::string::npos);
  EXPECT_EQ(CountEntries(folder), 1);  // no temporary file left behind

  // Starts from the defaults again, so the four changed values can only have come from the file.
  SaverSettings back = kDefaultSettings;
  ReadSettings(back);
  EXPECT_EQ(std::memcmp(&back, &s, sizeof(s)), 0);
}

TEST_F(SettingsFileTest, ValuesWrittenByHandFollowTheReadRules) {
  mkdir(folder.c_str(), 0700);
  // Values out of range are read by rule, not rejected with the whole file: GmCntrl=300 gives 44,
  // its low byte (300 - 256), MusicVolume=0 gives 31, and ShowFPS=3 does not switch the display
  // on.
  WriteAll(
      file,
      "# mine\n[Quellorin]\nShowFPS=3\nMusicVolume=0\nGmCntrl=300\nHeight=720\n[Other]\nx=y\n");
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_FALSE(s.ShowFPS);
  EXPECT_EQ(s.MusicVolume, 31);
  EXPECT_EQ(s.GmCntrl, 44);
  EXPECT_EQ(s.Height, 720);
  // Writing keeps what else the file holds.
  WriteSettings(s);
  std::string text = ReadAll(file);
  EXPECT_NE(text.find("# mine"), std::string::npos);
  EXPECT_NE(text.find("[Other]"), std::string::npos);
  // The store writes back what was read, so the hand-written 300 is now 44 in the file.
  EXPECT_NE(text.find("GmCntrl=44"), std::string::npos);
}

// A file's contents with the settings expected after reading it. A key that is absent or
// unreadable is expected at its default: ShowFPS off, ShowTime and Music on, 800 by 600.
struct HandWritten {
  const char* what;
  const char* contents;
  BOOL showFps, showTime, music;
  std::int32_t width, height;
};

void PrintTo(const HandWritten& c, std::ostream* os) { *os << c.what; }

class HandWrittenFile : public SettingsFileTest,
                        public ::testing::WithParamInterface<HandWritten> {};

// Each value stands or falls alone: one that cannot be read leaves its own setting at the
// default and every other one is read; words are understood for the on/off settings only.
TEST_P(HandWrittenFile, EachValueIsReadOnItsOwn) {
  const HandWritten& c = GetParam();
  mkdir(folder.c_str(), 0700);
  WriteAll(file, c.contents);
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(s.ShowFPS, c.showFps);
  EXPECT_EQ(s.ShowTime, c.showTime);
  EXPECT_EQ(s.Music, c.music);
  EXPECT_EQ(s.Width, c.width);
  EXPECT_EQ(s.Height, c.height);
  // None of the files mentions GmCntrl, so it shows that a bad neighbour does not disturb a
  // setting that is absent.
  EXPECT_EQ(s.GmCntrl, kDefaultSettings.GmCntrl);
}

// 4294967296 is 2 to the power 32; cut to 32 bits it would be 0, but the width stays at 800.
// Likewise -5 is refused, not wrapped. Words are matched without regard to case or to spaces
// around them, and one such as maybe leaves the default.
INSTANTIATE_TEST_SUITE_P(
    Contents, HandWrittenFile,
    ::testing::Values(
        HandWritten{"a value that is no number",
                    "[Quellorin]\nShowTime=1\nColour=blue\nWidth=wide\nHeight=700\n", FALSE, FALSE,
                    TRUE, 800, 700},
        HandWritten{"a number beyond 32 bits", "[Quellorin]\nWidth=4294967296\nShowFPS=2\n", TRUE,
                    TRUE, TRUE, 800, 600},
        HandWritten{"a negative number", "[Quellorin]\nWidth=-5\nHeight=720\n", FALSE, TRUE, TRUE,
                    800, 720},
        HandWritten{"words for on and off", "[Quellorin]\nShowFPS=true\nShowTime=no\nMusic=FALSE\n",
                    TRUE, FALSE, FALSE, 800, 600},
        HandWritten{"yes and spaces", "[Quellorin]\nShowFPS = Yes \nShowTime=false\nMusic=yes\n",
                    TRUE, FALSE, TRUE, 800, 600},
        HandWritten{"a word for a number", "[Quellorin]\nWidth=yes\nHeight=no\nShowFPS=maybe\n",
                    FALSE, TRUE, TRUE, 800, 600}),
    [](const ::testing::TestParamInfo<HandWritten>& info) {
      // Test names may hold only letters, digits and underscores, so "yes and spaces" becomes
      // yes_and_spaces. Two descriptions that differ only in punctuation would end up with the
      // same name, which the framework does not accept.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A store over a hand-written file replaces the settings' values and keeps the rest: keys it
// does not know, their values, comments and other groups.
TEST_F(SettingsFileTest, WritingKeepsUnknownKeysAndReplacesUnreadableSettings) {
  mkdir(folder.c_str(), 0700);
  WriteAll(file,
           "# mine\n[Quellorin]\n# about the "
           "width\nWidth=wide\nColour=blue\nShowTime=yes\n[Other]\nx=y\n");
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  s.Width = 1024;
  // Width=wide could not be read, yet it must be replaced and not kept as an unknown key.
  // ShowTime=yes was understood and is rewritten in the stored form, 2.
  ASSERT_TRUE(WriteSettings(s));
  std::string text = ReadAll(file);
  for (const char* kept : {"# mine", "# about the width", "Colour=blue", "[Other]", "x=y"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
  EXPECT_NE(text.find("Width=1024"), std::string::npos) << text;
  EXPECT_EQ(text.find("Width=wide"), std::string::npos) << text;
  EXPECT_NE(text.find("ShowTime=2"), std::string::npos) << text;
  EXPECT_EQ(CountEntries(folder), 1);
}

// Hand-written lines of one name in other spellings, some of them repeated: GLib keeps every
// line of a repeated key, so a store that removed only one of them left another to shadow it.
TEST_F(SettingsFileTest, AStoredValueIsNotShadowedByAnotherSpellingOfItsName) {
  // Registry value names ignore case while key file names do not, so all these lines are one
  // setting. The files cover three spellings, a repeated spelling, both mixed, and a width in
  // another group that must not be touched.
  const char* const files[] = {
      "[Quellorin]\nWidth=640\nwidth=800\nWIDTH=1024\n",
      "[Quellorin]\nWidth=640\nwidth=800\nwidth=1024\n",
      "[Quellorin]\nwidth=800\nWidth=640\nwidth=1024\nWidth=720\n",
      "# kept\n[Quellorin]\n# about the height\nHeight=480\nwidth=1\nwidth=2\n[Other]\nwidth=5\n",
  };
  for (const char* text : files) {
    mkdir(folder.c_str(), 0700);
    WriteAll(file, text);
    SaverSettings s = kDefaultSettings;
    ReadSettings(s);
    s.Width = 1280;
    ASSERT_TRUE(WriteSettings(s)) << text;
    // Reads the value back instead of searching the text, because what matters is which of the
    // lines wins.
    SaverSettings again = kDefaultSettings;
    ReadSettings(again);
    EXPECT_EQ(again.Width, 1280) << text << "\nbecame\n" << ReadAll(file);
    EXPECT_EQ(again.Height, s.Height) << text;
    // What else the file holds stays: its comments and other groups.
    const std::string stored = ReadAll(file);
    // Each piece is looked for only if the original had it, which is so for the last file alone.
    // The second piece also checks that the comment still stands directly above its key.
    for (const char* kept : {"# kept\n", "# about the height\nHeight=", "[Other]\nwidth=5\n"})
      if (std::strstr(text, kept)) {
        EXPECT_NE(stored.find(kept), std::string::npos) << kept << " in\n" << stored;
      }
  }
}

struct Unparsable {
  const char* what;
  const char* contents;
};

void PrintTo(const Unparsable& c, std::ostream* os) { *os << c.what; }

class UnparsableFile : public SettingsFileTest, public ::testing::WithParamInterface<Unparsable> {};

// A file GLib cannot parse reads as defaults and is left alone by reading; the next store sets it
// aside as quellorin.ini.bad, word for word, and writes a fresh file.
TEST_P(UnparsableFile, ReadsDefaultsAndIsSetAsideByTheNextStore) {
  mkdir(folder.c_str(), 0700);
  WriteAll(file, GetParam().contents);
  // Fixes the mode whatever the umask is, so that the fresh file can be checked for the same 0600
  // at the end.
  chmod(file.c_str(), 0600);
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(std::memcmp(&s, &kDefaultSettings, sizeof(s)), 0);
  EXPECT_EQ(ReadAll(file), GetParam().contents);
  // Still one entry, so reading alone has not set the file aside.
  EXPECT_EQ(CountEntries(folder), 1);

  s.Width = 1600;
  ASSERT_TRUE(WriteSettings(s)) << RegistryFailureText();
  EXPECT_EQ(ReadAll(file + ".bad"), GetParam().contents);
  SaverSettings back = kDefaultSettings;
  ReadSettings(back);
  EXPECT_EQ(back.Width, 1600);
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Three ways to break the format: no group at all, a key ahead of the first group, and a line
// inside a group that has no equals sign. Tests are named by their position, 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Contents, UnparsableFile,
    ::testing::Values(Unparsable{"garbage without groups", "\x01\x02 garbage without groups\n=\n"},
                      Unparsable{"a key before any group", "Width=1024\n[Quellorin]\n"},
                      Unparsable{"a line that is no key",
                                 "[Quellorin]\nWidth=1024\njust some words\n"}),
    [](const ::testing::TestParamInfo<Unparsable>& info) { return std::to_string(info.index); });

// What reading and storing an unparsable file did is said on stderr only when asked for.
TEST_F(SettingsFileTest, SettingAFileAsideIsSaidOnlyWhenNoticesAreWanted) {
  mkdir(folder.c_str(), 0700);
  // The folder is not emptied between the passes, so the second store has to set its file aside
  // with the first pass's leftovers still there.
  for (const char* wanted : {"", "1"}) {
    WriteAll(file, "no groups at all\n");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A child is used so that redirecting stderr and setting the variable do not affect the test
    // process.
    pid_t child = fork();
    if (child == 0) {
      dup2(fds[1], 2);
      setenv("QUELLORIN_LOG", wanted, 1);
      SaverSettings s = kDefaultSettings;
      ReadSettings(s);
      _exit(WriteSettings(s) ? 0 : 1);
    }
    // The parent must close its copy of the writing end, or the read loop would never see the end
    // of the pipe.
    close(fds[1]);
    std::string said;
    char buffer[256];
    // Reads to the end before waiting for the child; the other way round, a child blocked on a
    // full pipe and a waiting parent would hang each other.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (wanted[0]) {
      EXPECT_NE(said.find(file + ".bad"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

// A replaced file keeps its mode: a private file stays private.
TEST_F(SettingsFileTest, AReplacedFileKeepsItsMode) {
  mkdir(folder.c_str(), 0700);
  // 0664 matters because a common umask of 022 would turn a newly created file into 0644, so the
  // mode has to be carried over explicitly.
  for (mode_t mode : {0600, 0640, 0664}) {
    WriteAll(file, "[Quellorin]\nWidth=1024\n");
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
    SaverSettings s = kDefaultSettings;
    ReadSettings(s);
    s.Width = 1280;
    ASSERT_TRUE(WriteSettings(s));
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask removes the file type bits and leaves the permission bits and the three special
    // ones.
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_NE(ReadAll(file).find("Width=1280"), std::string::npos);
  }
}

TEST_F(SettingsFileTest, ReadOnlyFileIsReadButNotWritten) {
  mkdir(folder.c_str(), 0755);
  // mkdtemp makes the root folder with mode 0700, so without this the child running as another
  // user could not even reach the file.
  chmod(root.c_str(), 0755);
  const std::string original = "[Quellorin]\nWidth=1024\n";
  WriteAll(file, original);
  // Replacing a file by renaming needs write permission on the folder only. When the test runs as
  // the folder's owner, it is therefore the file's own mode that has to stop the store.
  chmod(file.c_str(), 0444);
  EXPECT_TRUE(AsOrdinaryUser([&] {
    SaverSettings s = kDefaultSettings;
    ReadSettings(s);
    if (s.Width != 1024) return false;
    s.Width = 640;
    if (WriteSettings(s)) return false;
    // The reason must be fetched inside the check, since under root the failure happened in the
    // child and the parent knows nothing of it.
    std::string why = RegistryFailureText();
    return why.find(file) != std::string::npos &&
           why.find("Permission denied") != std::string::npos;
  }));
  EXPECT_EQ(ReadAll(file), original);
  chmod(file.c_str(), 0644);
}

TEST_F(SettingsFileTest, ReadOnlyFolderBlocksWritingWithoutLosingTheFile) {
  mkdir(folder.c_str(), 0755);
  chmod(root.c_str(), 0755);
  const std::string original = "[Quellorin]\nHeight=900\n";
  WriteAll(file, original);
  chmod(file.c_str(), 0666);
  // The reverse of the read-only file: anyone may write the file, but no new one can be made
  // beside it. The store must fail and not fall back to overwriting the old file in place.
  chmod(folder.c_str(), 0555);
  EXPECT_TRUE(AsOrdinaryUser([&] {
    SaverSettings s = kDefaultSettings;
    ReadSettings(s);
    if (s.Height != 900) return false;
    s.Height = 480;
    if (WriteSettings(s)) return false;
    std::string why = RegistryFailureText();
    return why.find(folder) != std::string::npos &&
           why.find("Permission denied") != std::string::npos;
  }));
  EXPECT_EQ(ReadAll(file), original);
  EXPECT_EQ(CountEntries(folder), 1);
}

TEST_F(SettingsFileTest, UnreadableFileReadsDefaultsAndIsKept) {
  mkdir(folder.c_str(), 0755);
  chmod(root.c_str(), 0755);
  const std::string original = "[Quellorin]\nWidth=1024\n";
  WriteAll(file, original);
  chmod(file.c_str(), 0000);
  EXPECT_TRUE(AsOrdinaryUser([&] {
    SaverSettings s = kDefaultSettings;
    ReadSettings(s);
    if (s.Width != 800) return false;
    // The result is ignored on purpose; whether or not the store succeeds, the file must keep its
    // contents, which is checked after the child ends.
    WriteSettings(s);
    return true;
  }));
  // Permission must be back before the check, or an ordinary user would read an empty string here.
  chmod(file.c_str(), 0644);
  EXPECT_EQ(ReadAll(file), original);
}

TEST_F(SettingsFileTest, AFolderInPlaceOfTheFileReadsDefaultsAndStaysAFolder) {
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // Puts a folder where the settings file should be; reading must fall back to the defaults and a
  // store must refuse it by name.
  ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(std::memcmp(&s, &kDefaultSettings, sizeof(s)), 0);
  EXPECT_FALSE(WriteSettings(s));
  EXPECT_EQ(std::string(RegistryFailureText()), file + ": not a regular file");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(SettingsFileTest, ALocationWhereNoFolderCanBeMadeReadsDefaultsAndWritesNothing) {
  // A regular file used as the configuration folder: nothing can be created below it, so the store
  // fails and its reason has to contain this path.
  std::string blocker = root + "/plain";
  WriteAll(blocker, "x");
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);  // its "folder" would have to be inside a file
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(std::memcmp(&s, &kDefaultSettings, sizeof(s)), 0);
  s.Width = 1111;
  EXPECT_FALSE(WriteSettings(s));
  EXPECT_NE(std::string(RegistryFailureText()).find(blocker), std::string::npos)
      << RegistryFailureText();
  EXPECT_EQ(ReadAll(blocker), "x");
}

TEST_F(SettingsFileTest, OnlyTheSettingsKeyExists) {
  HKEY key = nullptr;
  EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_READ,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(key, nullptr);
  // Key names are matched without regard to case. Opening never creates the key, so it reports not
  // found, while the create call below succeeds with the same name.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\orvandel\\QUELLORIN", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);  // not created yet
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\orvandel\\QUELLORIN", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A REG_DWORD takes four bytes, so a two-byte value is refused. The key remains usable and
  // closes normally.
  BYTE wide[2] = {1, 2};
  EXPECT_EQ(RegSetValueExA(key, "Short", 0, REG_DWORD, wide, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// A store on a full disk fails with the system's reason and leaves the old file and no
// temporary one. The full disk is a small tmpfs in a mount namespace of a child of the test's own
// (skipped where the test may not make one).
TEST_F(SettingsFileTest, AFullDiskFailsTheStoreAndKeepsTheOldFile) {
  mkdir(folder.c_str(), 0700);
  pid_t child = fork();
  if (child == 0) {
    // The child gets a mount namespace of its own, and making every mount private keeps the small
    // file system from showing up in the parent's. If any step is not permitted, 77 tells the
    // parent to skip.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(77);
    // Written before the disk is filled, while there is still room for it.
    WriteAll(file, "[Quellorin]\nWidth=1024\n");
    {
      // Writes blocks of 4096 bytes until one fails; 64k has room for 16 at most. The inner scope
      // closes the stream before the store is tried.
      std::ofstream fill(folder + "/fill", std::ios::binary);
      std::string block(4096, 'x');
      while (fill.write(block.data(), block.size())) {
      }
    }
    SaverSettings s = kDefaultSettings;
    ReadSettings(s);
    s.Width = 640;
    bool stored = WriteSettings(s);
    std::string why = RegistryFailureText();
    // Two entries are expected, the settings file and the filler; a temporary file left by the
    // failed store would be a third.
    bool ok = !stored && why.find("No space left on device") != std::string::npos &&
              why.find(folder) != std::string::npos &&
              ReadAll(file) == "[Quellorin]\nWidth=1024\n" && CountEntries(folder) == 2;
    if (!ok)
      std::fprintf(stderr, "stored %d, reason '%s', %d entries\n", stored, why.c_str(),
                   CountEntries(folder));
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // 77 is apart from the 0 and 1 that report the outcome, so a missing privilege is not taken for
  // a failure.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small file system here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
