#include <gtest/gtest.h>

#include <ostream>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/sdl/keyfile_registry.h"
#include "platform/os/sdl/sdl_os_host.h"
#include "shell/saver_settings.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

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
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The SDL host's registry needs no display: it only reads and writes the key file.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qsettingsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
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
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  SdlOsHost host;
  std::string root, folder, file, savedConfig;
  bool hadConfig = false;
};

TEST_F(SettingsFileTest, PathFollowsXdgConfigHome) {
  EXPECT_EQ(SettingsFilePath(), file);
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    EXPECT_EQ(SettingsFilePath(), std::string(home) + "/.config/orvandel/quellorin.ini");
  }
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
}

TEST_F(SettingsFileTest, FirstReadCreatesAnEmptyKeyAndWritesRoundTrip) {
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(std::memcmp(&s, &kDefaultSettings, sizeof(s)), 0);
  struct stat info{};
  ASSERT_EQ(stat(file.c_str(), &info), 0);

  s.Width = 1280;
  s.GmCntrl = 150;
  s.ShowFPS = TRUE;
  s.Music = FALSE;
  WriteSettings(s);
  std::string text = ReadAll(file);
  EXPECT_NE(text.find("[Quellorin]"), std::string::npos);
  EXPECT_NE(text.find("Width=1280"), std::string::npos);
  EXPECT_NE(text.find("ShowFPS=2"), std::string::npos);
  EXPECT_NE(text.find("Music=1"), std::string::npos);
  EXPECT_EQ(CountEntries(folder), 1);  // no temporary file left behind

  SaverSettings back = kDefaultSettings;
  ReadSettings(back);
  EXPECT_EQ(std::memcmp(&back, &s, sizeof(s)), 0);
}

TEST_F(SettingsFileTest, ValuesWrittenByHandFollowTheReadRules) {
  mkdir(folder.c_str(), 0700);
  WriteAll(file, "# mine\n[Quellorin]\nShowFPS=3\nMusicVolume=0\nGmCntrl=300\nHeight=720\n[Other]\nx=y\n");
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
  EXPECT_NE(text.find("GmCntrl=44"), std::string::npos);
}

struct BadFile {
  const char* what;
  const char* contents;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }

class CorruptFile : public SettingsFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(CorruptFile, ReadsDefaultsAndIsNeverReplaced) {
  mkdir(folder.c_str(), 0700);
  WriteAll(file, GetParam().contents);
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(std::memcmp(&s, &kDefaultSettings, sizeof(s)), 0) << GetParam().what;
  s.Width = 1600;
  WriteSettings(s);
  EXPECT_EQ(ReadAll(file), GetParam().contents) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Contents, CorruptFile,
    ::testing::Values(BadFile{"not a key file", "\x01\x02 garbage without groups\n=\n"},
                      BadFile{"a value that is no number", "[Quellorin]\nWidth=wide\n"},
                      BadFile{"a number beyond 32 bits", "[Quellorin]\nWidth=4294967296\n"},
                      BadFile{"a negative number", "[Quellorin]\nWidth=-5\nHeight=700\n"}));

TEST_F(SettingsFileTest, ReadOnlyFileIsReadButNotWritten) {
  mkdir(folder.c_str(), 0755);
  chmod(root.c_str(), 0755);
  const std::string original = "[Quellorin]\nWidth=1024\n";
  WriteAll(file, original);
  chmod(file.c_str(), 0444);
  EXPECT_TRUE(AsOrdinaryUser([&] {
    SaverSettings s = kDefaultSettings;
    ReadSettings(s);
    if (s.Width != 1024) return false;
    s.Width = 640;
    WriteSettings(s);
    return true;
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
  chmod(folder.c_str(), 0555);
  EXPECT_TRUE(AsOrdinaryUser([&] {
    SaverSettings s = kDefaultSettings;
    ReadSettings(s);
    if (s.Height != 900) return false;
    s.Height = 480;
    WriteSettings(s);
    return true;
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
    WriteSettings(s);
    return true;
  }));
  chmod(file.c_str(), 0644);
  EXPECT_EQ(ReadAll(file), original);
}

TEST_F(SettingsFileTest, AFolderInPlaceOfTheFileReadsDefaultsAndStaysAFolder) {
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(std::memcmp(&s, &kDefaultSettings, sizeof(s)), 0);
  WriteSettings(s);
  struct stat info{};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(SettingsFileTest, ALocationWhereNoFolderCanBeMadeReadsDefaultsAndWritesNothing) {
  std::string blocker = root + "/plain";
  WriteAll(blocker, "x");
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);  // its "folder" would have to be inside a file
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(std::memcmp(&s, &kDefaultSettings, sizeof(s)), 0);
  s.Width = 1111;
  WriteSettings(s);
  EXPECT_EQ(ReadAll(blocker), "x");
}

TEST_F(SettingsFileTest, OnlyTheSettingsKeyExists) {
  HKEY key = nullptr;
  EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_READ,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\orvandel\\QUELLORIN", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);  // not created yet
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\orvandel\\QUELLORIN", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  BYTE wide[2] = {1, 2};
  EXPECT_EQ(RegSetValueExA(key, "Short", 0, REG_DWORD, wide, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

}  // namespace
