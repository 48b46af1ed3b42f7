/*
 * Checks how the settings record travels to and from the registry key, which the fake host keeps
 * in memory. ReadSettings lays stored values over the record it is given, so the tests fill that
 * record with kDefaultSettings first; WriteSettings stores every value in a fixed order and
 * flushes once. Flags are stored as 1 for false and 2 for true, which leaves 0 free to mean that
 * nothing was set.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shell/saver_settings.h"
#include "shell_test_support.h"

namespace {

const std::string kKey = kSettingsKeyPath;

using SettingsTest = ShellTest;

TEST_F(SettingsTest, FreshUserReadsDefaultsAndTheKeyIsCreatedEmpty) {
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  // Compares all bytes, so a field without a check of its own below is covered as well.
  EXPECT_EQ(std::memcmp(&s, &kDefaultSettings, sizeof(s)), 0);
  EXPECT_EQ(s.Width, 800);
  EXPECT_EQ(s.Height, 600);
  EXPECT_EQ(s.BitCount, 32);
  EXPECT_EQ(s.FSAA, 0);
  EXPECT_TRUE(s.UseDesktopSettings);
  EXPECT_EQ(s.GmCntrl, 100);
  EXPECT_TRUE(s.Music);
  EXPECT_TRUE(s.SFX);
  EXPECT_EQ(s.MusicVolume, 31);
  EXPECT_TRUE(s.ShowTime);
  EXPECT_FALSE(s.DigClock_24H);
  EXPECT_FALSE(s.ShowFPS);
  EXPECT_TRUE(s.ExitOnMouseMove);
  // Reading creates the key but writes no defaults into it.
  ASSERT_NE(host.RegistryKey(kKey), nullptr);
  EXPECT_TRUE(host.RegistryKey(kKey)->empty());
}

// The getter returns long so that flags and numbers of different types fit in one table.
struct ReadCase {
  const char* name;
  DWORD stored;
  std::function<long(const SaverSettings&)> field;
  long expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name << "=" << c.stored; }

class ReadRules : public ShellTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadRules, StoredValueGivesField) {
  const ReadCase& c = GetParam();
  host.SetRegistryValue(kKey, c.name, c.stored);
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(c.field(s), c.expected) << c.name << " stored as " << c.stored;
}

long ShowFps(const SaverSettings& s) { return s.ShowFPS; }
long ExitOnMove(const SaverSettings& s) { return s.ExitOnMouseMove; }
long Clock24(const SaverSettings& s) { return s.DigClock_24H; }
long Gamma(const SaverSettings& s) { return s.GmCntrl; }
long Volume(const SaverSettings& s) { return s.MusicVolume; }
long Fsaa(const SaverSettings& s) { return s.FSAA; }
long Width(const SaverSettings& s) { return s.Width; }

// Two flags with opposite defaults are needed to tell "left alone" from "set": a stored 3 gives 0
// for ShowFPS and 1 for ExitOnMouseMove. For gamma the zero test looks at the whole stored number,
// before the cut to a byte: 256 passes it and becomes 0, 300 becomes 300 - 256 = 44, and a stored
// 0 keeps 100. Volume is not clamped, as 500 shows.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadRules,
    ::testing::Values(
        // flags: 2 true, 1 false, anything else leaves the default
        ReadCase{"ShowFPS", 2, ShowFps, 1}, ReadCase{"ShowFPS", 1, ShowFps, 0},
        ReadCase{"ShowFPS", 0, ShowFps, 0}, ReadCase{"ShowFPS", 3, ShowFps, 0},
        ReadCase{"ExitOnMouseMove", 1, ExitOnMove, 0},
        ReadCase{"ExitOnMouseMove", 0, ExitOnMove, 1},
        ReadCase{"ExitOnMouseMove", 3, ExitOnMove, 1}, ReadCase{"DigClock_24H", 2, Clock24, 1},
        ReadCase{"DigClock_24H", 3, Clock24, 0},
        // numbers: 0 leaves the default
        ReadCase{"MusicVolume", 0, Volume, 31}, ReadCase{"MusicVolume", 77, Volume, 77},
        ReadCase{"MusicVolume", 500, Volume, 500}, ReadCase{"FSAA", 0, Fsaa, 0},
        ReadCase{"FSAA", 4, Fsaa, 4}, ReadCase{"Width", 0, Width, 800},
        ReadCase{"Width", 1024, Width, 1024},
        // gamma: the low byte, 0 ignored
        ReadCase{"GmCntrl", 256, Gamma, 0}, ReadCase{"GmCntrl", 300, Gamma, 44},
        ReadCase{"GmCntrl", 0, Gamma, 100}, ReadCase{"GmCntrl", 150, Gamma, 150}));

TEST_F(SettingsTest, ValueNamesMatchWithoutRegardToCase) {
  host.SetRegistryValue(kKey, "showfps", 2);
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_TRUE(s.ShowFPS);
}

TEST_F(SettingsTest, WriteStoresEveryValueInOrderAndReadsBack) {
  SaverSettings s = kDefaultSettings;
  s.ShowFPS = TRUE;
  s.DigClock_24H = true;
  s.GmCntrl = 180;
  s.Width = 1280;
  s.Height = 720;
  s.FSAA = 4;
  s.Music = FALSE;
  WriteSettings(s);
  std::vector<std::string> expected = {
      "ShowFPS",    "DigClock_24H", "ShowTime",           "ExitOnMouseMove",
      "SFX",        "Music",        "UseDesktopSettings", "GmCntrl",
      "Height",     "Width",        "BitCount",           "FSAA",
      "MusicVolume"};
  EXPECT_EQ(host.SetOrder(), expected);
  const RegistryValues& stored = *host.RegistryKey(kKey);
  EXPECT_EQ(stored.at("ShowFPS"), 2u);
  EXPECT_EQ(stored.at("Music"), 1u);
  EXPECT_EQ(stored.at("GmCntrl"), 180u);
  EXPECT_EQ(stored.at("Width"), 1280u);
  // One store for the whole pass (the flush), not one per value.
  EXPECT_EQ(host.Stores().size(), 1u);

  // Starts from the defaults again, so the changed fields can only have come from the registry.
  SaverSettings back = kDefaultSettings;
  ReadSettings(back);
  EXPECT_EQ(std::memcmp(&back, &s, sizeof(s)), 0);
}

TEST_F(SettingsTest, KeyThatCannotBeOpenedLeavesRecordAndStoreAlone) {
  // Stored before the failure is switched on, so there is a value that a read could wrongly pick
  // up and a write could wrongly replace. SetOrder stays empty below because it does not record
  // values planted this way.
  host.SetRegistryValue(kKey, "Width", 1600);
  host.SetRegistryFailing(true);
  SaverSettings s = kDefaultSettings;
  ReadSettings(s);
  EXPECT_EQ(s.Width, 800);
  s.Width = 640;
  WriteSettings(s);
  EXPECT_TRUE(host.Stores().empty());
  EXPECT_TRUE(host.SetOrder().empty());
  EXPECT_EQ(host.RegistryKey(kKey)->at("Width"), 1600u);
}

}  // namespace
