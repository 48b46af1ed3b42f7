// Overrides laid over the settings key by the desktop host: a run reads them in place of the
// stored values, and nothing of them reaches the settings file, also when the key is written.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/sdl/sdl_os_host.h"
#include "platform/os/win_api.h"
#include "platform/ui/x_server.h"
#include "shell/saver_settings.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SettingsOverrides : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quellorin-overrides-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) oldConfig_ = old;
    hadConfig_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    ::mkdir((root_ + "/orvandel").c_str(), 0700);
    path_ = root_ + "/orvandel/quellorin.ini";
    std::ofstream(path_) << "[Quellorin]\nShowTime=2\nGmCntrl=150\nMusicVolume=60\n";
    SetOsHost(&host_);
  }
  void TearDown() override {
    SetOsHost(nullptr);
    if (hadConfig_) {
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    xtest::Capture("rm -rf '" + root_ + "'");
  }

  SdlOsHost host_;
  std::string root_;
  std::string path_;
  std::string oldConfig_;
  bool hadConfig_ = false;
};

TEST_F(SettingsOverrides, ARunReadsTheOverridesOverTheStoredValues) {
  host_.SetSettingsOverrides({{"ShowTime", 1}, {"DigClock_24H", 2}, {"GmCntrl", 40}});
  std::string before = ReadFile(path_);
  SaverSettings settings = kDefaultSettings;
  ReadSettings(settings);
  EXPECT_FALSE(settings.ShowTime);      // stored 2, overridden 1
  EXPECT_TRUE(settings.DigClock_24H);   // not stored, overridden
  EXPECT_EQ(settings.GmCntrl, 40);      // stored 150, overridden
  EXPECT_EQ(settings.MusicVolume, 60);  // stored, not overridden
  EXPECT_EQ(ReadFile(path_), before);
}

TEST_F(SettingsOverrides, AWriteStoresOnlyWhatIsWritten) {
  host_.SetSettingsOverrides({{"ShowTime", 1}, {"GmCntrl", 40}});
  HKEY key = OpenSettingsKey(KEY_WRITE);
  ASSERT_NE(key, nullptr);
  SetSettingsValue(key, "Music", kStoredFalse);
  CloseSettingsKey(key, true);

  host_.SetSettingsOverrides({});
  SaverSettings settings = kDefaultSettings;
  ReadSettings(settings);
  EXPECT_TRUE(settings.ShowTime);  // still the stored 2
  EXPECT_EQ(settings.GmCntrl, 150);
  EXPECT_FALSE(settings.Music);  // the one value written
}

}  // namespace
