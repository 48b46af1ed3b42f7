// The configuration dialog as a user drives it: fake controls built from the dialog's template,
// the fake os host's in-memory registry, and a device list on the trace Direct3D object (640x480,
// 800x600, 1024x768 and 1280x1024, each in X8R8G8B8 and R5G6B5).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d8/trace/trace_environment.h"
#include "platform/ui/fake/fake_dialog.h"
#include "shell/config_dialog.h"
#include "shell/dialog_mode_controls.h"
#include "shell/saver_settings.h"
#include "shell_test_support.h"

namespace {

const std::string kKey = kSettingsKeyPath;
constexpr int kGrassBox = 1112;

// An application with a setting of its own on box 1112, recording what reaches OnExtraCommand.
class GrassApp : public CSaverApp {
 public:
  bool moreGrass = true;
  // Kept in order of arrival, so a test can tell which messages the dialog procedure passed on and
  // which it dealt with by itself.
  std::vector<UINT> extraMessages;

  // With no settings key the method returns early and moreGrass keeps the value it had. A stored 1
  // means off and 2 means on, so reading 1 clears the flag. A key that lacks this value also
  // leaves the flag as it was.
  void ReadExtraSettings() override {
    HKEY key = OpenSettingsKey(KEY_READ);
    if (!key) return;
    ApplyStoredFlag(QuerySettingsValue(key, "UseMoreGrass"), moreGrass);
    CloseSettingsKey(key, false);
  }
  // The result of closing the key is the result of the method, so a failure reported at the close
  // reaches the dialog as a failed save. A key that cannot be opened counts as a failure as well.
  bool WriteExtraSettings() override {
    HKEY key = OpenSettingsKey(KEY_WRITE);
    if (!key) return false;
    SetSettingsValue(key, "UseMoreGrass", StoredFlag(moreGrass));
    return CloseSettingsKey(key, true);
  }
  void ResetExtraSettings() override { moreGrass = true; }
  // Sets the box from moreGrass. ResetExtraSettings changes the field alone, so after a reset the
  // box is right again once this has run.
  void InitExtraControls(HWND dialog) override {
    CheckDlgButton(dialog, kGrassBox, moreGrass ? BST_CHECKED : BST_UNCHECKED);
  }
  // Flips the field and then sets the box from it, without reading the box. The two agree as long
  // as InitExtraControls set the box from the same field first. The message is recorded before it
  // is examined, so messages about other controls are listed too.
  int OnExtraCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM) override {
    extraMessages.push_back(message);
    if (message == WM_COMMAND && LowWord(wParam) == kGrassBox) {
      moreGrass = !moreGrass;
      CheckDlgButton(dialog, kGrassBox, moreGrass ? BST_CHECKED : BST_UNCHECKED);
    }
    return 0;
  }
};

class ConfigDialogTest : public ShellTest {
 protected:
  void SetUp() override { InstallDialogModeControls(); }
  // The dialog pointer stays null in tests that build their own FakeDialogControls, so the check
  // for unknown control ids is skipped there.
  void TearDown() override {
    if (dialog) {
      EXPECT_TRUE(dialog->UnknownIds().empty()) << "the dialog reached a control it lacks";
    }
  }

  // Builds the device list and opens the dialog over the registry as it stands.
  FakeDialogControls& Open() {
    // The device list has to be filled before the dialog starts, because the video mode and
    // antialiasing lists are built from it. Multisample types marked as failing in the trace
    // configuration must therefore be set before Open.
    EXPECT_EQ(app.deviceList.EnumerateDevices(), 0);
    dialog = std::make_unique<FakeDialogControls>(kConfigurationDialogId);
    initResult = dialog->Start(ConfigDialogProc);
    return *dialog;
  }

  // Gives 0 both for a missing key and for a missing value. Flags are stored as 1 or 2, so for
  // them 0 means nothing was written. For FSAA 0 is also a real value, so an expected 0 does not
  // by itself show that it was stored.
  DWORD Stored(const char* name) {
    RegistryValues* values = host.RegistryKey(kKey);
    if (!values) return 0;
    auto found = values->find(name);
    return found == values->end() ? 0 : found->second;
  }

  // Needs Open to have run, as dialog is null until then. The reference is to the control inside
  // the fake dialog, so reading it again after a click shows the new state.
  const FakeControl& C(int id) { return dialog->Control(id); }

  // Declared before app, so it is built first and destroyed last, and the trace Direct3D set-up is
  // there for the whole life of the application object.
  TraceEnvironment trace;
  GrassApp app;
  std::unique_ptr<FakeDialogControls> dialog;
  INT_PTR initResult = -1;
};

// The seven stored values all differ from the defaults, such as gamma 137 against 100 and volume
// 55 against 31, so a control left at its default would fail. ExitOnMouseMove, Music and SFX are
// not stored and must show their default, on.
TEST_F(ConfigDialogTest, StartTitlesTheDialogAndShowsTheStoredSettings) {
  host.SetRegistryValue(kKey, "ShowFPS", 2);
  host.SetRegistryValue(kKey, "ShowTime", 1);
  host.SetRegistryValue(kKey, "DigClock_24H", 2);
  host.SetRegistryValue(kKey, "GmCntrl", 137);
  host.SetRegistryValue(kKey, "MusicVolume", 55);
  host.SetRegistryValue(kKey, "UseDesktopSettings", 1);
  host.SetRegistryValue(kKey, "UseMoreGrass", 1);
  Open();
  // The configuration dialog answers WM_INITDIALOG with 0, unlike the About box, which answers
  // TRUE. The value tells the dialog manager whether to set the default keyboard focus.
  EXPECT_EQ(initResult, 0);
  EXPECT_EQ(dialog->Title(), "Quellorin Configuration");
  EXPECT_EQ(app.windows.mainWindow, dialog->Handle());
  EXPECT_TRUE(C(kShowFpsBox).checked);
  EXPECT_FALSE(C(kShowTimeBox).checked);
  EXPECT_TRUE(C(kClock24hRadio).checked);
  EXPECT_FALSE(C(kClock12hRadio).checked);
  EXPECT_TRUE(C(kExitOnMouseMoveBox).checked);
  EXPECT_EQ(C(kGammaTrackbar).position, 137);
  EXPECT_EQ(C(kGammaTrackbar).rangeLow, 10);
  EXPECT_EQ(C(kGammaTrackbar).rangeHigh, 200);
  EXPECT_EQ(C(kGammaTrackbar).pageSize, 1);
  EXPECT_EQ(C(kGammaLabel).text, "&Gamma Control: 137%");
  EXPECT_EQ(C(kVolumeTrackbar).position, 55);
  EXPECT_EQ(C(kVolumeTrackbar).rangeLow, 1);
  EXPECT_EQ(C(kVolumeTrackbar).rangeHigh, 100);
  EXPECT_EQ(C(kVolumeTrackbar).pageSize, 10);
  EXPECT_TRUE(C(kEnableMusicBox).checked);
  EXPECT_TRUE(C(kEnableSfxBox).checked);
  EXPECT_TRUE(C(kEnableSfxBox).visible);
  EXPECT_FALSE(C(kUseDesktopSettingsBox).checked);
  EXPECT_TRUE(C(kVideoModeList).enabled);
  EXPECT_FALSE(C(kGrassBox).checked);
  EXPECT_EQ(app.extraMessages, std::vector<UINT>{WM_INITDIALOG});
}

TEST_F(ConfigDialogTest, DefaultsDisableTheModeListAndEnableTheClockStyles) {
  Open();
  EXPECT_TRUE(C(kUseDesktopSettingsBox).checked);
  EXPECT_FALSE(C(kVideoModeList).enabled);
  EXPECT_TRUE(C(kShowTimeBox).checked);
  EXPECT_TRUE(C(kClock24hRadio).enabled);
  EXPECT_TRUE(C(kClock12hRadio).enabled);
  EXPECT_TRUE(C(kClock12hRadio).checked);
  EXPECT_FALSE(C(kShowFpsBox).checked);
  EXPECT_TRUE(C(kGrassBox).checked);
}

// The first group of numbers is what the registry holds before the dialog opens, and the want
// group is what it must hold after OK. unsupportedTypes lists the multisample types that the trace
// device refuses.
struct OkCase {
  const char* name;
  DWORD width, height, bits, fsaa;
  std::vector<DWORD> unsupportedTypes;
  DWORD wantWidth, wantHeight, wantBits, wantFsaa;
};

void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class OkWithoutChanges : public ConfigDialogTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(OkWithoutChanges, WritesAllFourteenValuesWithTheChosenMode) {
  const OkCase& c = GetParam();
  // Has to come before Open, which enumerates the devices and so settles which sample types are
  // offered.
  for (DWORD t : c.unsupportedTypes) trace.Config().failMultiSampleTypes.insert(t);
  host.SetRegistryValue(kKey, "Width", c.width);
  host.SetRegistryValue(kKey, "Height", c.height);
  host.SetRegistryValue(kKey, "BitCount", c.bits);
  host.SetRegistryValue(kKey, "FSAA", c.fsaa);
  host.SetRegistryValue(kKey, "GmCntrl", 150);
  Open();
  // Counted after Open, so the check below measures the stores made by OK and nothing that
  // happened while the dialog started.
  std::size_t storesBefore = host.Stores().size();

  EXPECT_EQ(dialog->Click(IDOK), TRUE);
  EXPECT_TRUE(dialog->Ended());
  EXPECT_EQ(dialog->Result(), 1);
  EXPECT_EQ(host.Stores().size(), storesBefore + 2);  // the settings, then the extra setting
  EXPECT_EQ(host.SetOrder().back(), "UseMoreGrass");
  RegistryValues* values = host.RegistryKey(kKey);
  ASSERT_NE(values, nullptr);
  // Five values were put in before the dialog opened, so OK must have added the other nine.
  // Thirteen belong to the dialog's own settings and the fourteenth is UseMoreGrass. Flags among
  // them read 2 for on and 1 for off.
  EXPECT_EQ(values->size(), 14u);
  EXPECT_EQ(Stored("Width"), c.wantWidth);
  EXPECT_EQ(Stored("Height"), c.wantHeight);
  EXPECT_EQ(Stored("BitCount"), c.wantBits);
  EXPECT_EQ(Stored("FSAA"), c.wantFsaa);
  EXPECT_EQ(Stored("GmCntrl"), 150u);
  EXPECT_EQ(Stored("ShowFPS"), 1u);
  EXPECT_EQ(Stored("ExitOnMouseMove"), 2u);
  EXPECT_EQ(Stored("ShowTime"), 2u);
  EXPECT_EQ(Stored("Music"), 2u);
  EXPECT_EQ(Stored("SFX"), 2u);
  EXPECT_EQ(Stored("MusicVolume"), 31u);
  EXPECT_EQ(Stored("UseDesktopSettings"), 2u);
  EXPECT_EQ(Stored("DigClock_24H"), 1u);
  EXPECT_EQ(Stored("UseMoreGrass"), 2u);
}

// 1600 x 1200 is not in the device list, so the first row falls back to the first mode, 640 x 480
// in 32 bits, and its refused 4 samples become 0. In the last row 3 samples are refused and the
// result is again 0, not the next lower count, although 2 samples are available there.
INSTANTIATE_TEST_SUITE_P(
    Modes, OkWithoutChanges,
    ::testing::Values(
        OkCase{"MissingModeGivesTheSmallest", 1600, 1200, 32, 4, {4}, 640, 480, 32, 0},
        OkCase{"StoredModeKept", 1024, 768, 16, 2, {}, 1024, 768, 16, 2},
        OkCase{"UnsupportedSamplesGiveNone", 800, 600, 32, 3, {3}, 800, 600, 32, 0}),
    [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigDialogTest, RestoreDefaultsShowsTheDefaultsAndCancelLeavesTheStoreUnchanged) {
  host.SetRegistryValue(kKey, "ShowFPS", 2);
  host.SetRegistryValue(kKey, "GmCntrl", 40);
  host.SetRegistryValue(kKey, "MusicVolume", 90);
  host.SetRegistryValue(kKey, "Width", 1280);
  host.SetRegistryValue(kKey, "Height", 1024);
  host.SetRegistryValue(kKey, "BitCount", 16);
  host.SetRegistryValue(kKey, "UseMoreGrass", 1);
  Open();
  // A copy of the whole key, not a reference, so the comparison after Cancel would notice a value
  // changed, added or removed in between.
  RegistryValues before = *host.RegistryKey(kKey);
  std::size_t storesBefore = host.Stores().size();

  dialog->Click(kRestoreDefaultsButton);
  EXPECT_FALSE(C(kShowFpsBox).checked);
  EXPECT_EQ(C(kGammaTrackbar).position, 100);
  EXPECT_EQ(C(kGammaLabel).text, "&Gamma Control: 100%");
  EXPECT_EQ(C(kVolumeTrackbar).position, 31);
  EXPECT_TRUE(C(kGrassBox).checked);
  // The lists are filled afresh, and the default mode, 800 x 600 in 32 bits, is selected.
  EXPECT_EQ(C(kVideoModeList).items.size(), 8u);
  // None plus the types for 2 to 16 samples makes 16, as no type is marked as failing here.
  // Filling the lists a second time without emptying them would give 32 here and 16 modes in place
  // of 8.
  EXPECT_EQ(C(kAntialiasingList).items.size(), 16u);
  ASSERT_GE(C(kVideoModeList).selection, 0);
  EXPECT_EQ(C(kVideoModeList).items[C(kVideoModeList).selection].text, "800 x 600 32 bits");
  EXPECT_EQ(app.settings.Width, 800);
  EXPECT_EQ(app.settings.BitCount, 32);

  EXPECT_EQ(dialog->Click(IDCANCEL), TRUE);
  // OK ends the dialog with 1 and Cancel with 2, so the caller can tell the two apart. Restoring
  // the defaults has changed app.settings by now, but nothing may have reached the registry.
  EXPECT_EQ(dialog->Result(), 2);
  EXPECT_EQ(host.Stores().size(), storesBefore);
  EXPECT_EQ(*host.RegistryKey(kKey), before);
}

// The four values stored first all differ from their defaults, so the expected ones can come from
// the restore alone. Width and Height were not stored, and OK must write the default mode for
// them.
TEST_F(ConfigDialogTest, RestoreDefaultsThenOkWritesTheDefaults) {
  host.SetRegistryValue(kKey, "ShowTime", 1);
  host.SetRegistryValue(kKey, "SFX", 1);
  host.SetRegistryValue(kKey, "FSAA", 2);
  host.SetRegistryValue(kKey, "UseMoreGrass", 1);
  Open();
  dialog->Click(kRestoreDefaultsButton);
  dialog->Click(IDOK);
  EXPECT_EQ(Stored("ShowTime"), 2u);
  EXPECT_EQ(Stored("SFX"), 2u);
  EXPECT_EQ(Stored("FSAA"), 0u);
  EXPECT_EQ(Stored("Width"), 800u);
  EXPECT_EQ(Stored("Height"), 600u);
  EXPECT_EQ(Stored("UseMoreGrass"), 2u);
}

// clicks are the boxes to click in order, starting from music and effects both on. The three flags
// describe the state after the last click.
struct SoundCase {
  const char* name;
  std::vector<int> clicks;
  bool music, sfx, volumeEnabled;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class VolumeEnable : public ConfigDialogTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(VolumeEnable, FollowsMusicOrEffects) {
  const SoundCase& c = GetParam();
  Open();
  for (int id : c.clicks) dialog->Click(id);
  EXPECT_EQ(app.settings.Music != 0, c.music);
  EXPECT_EQ(app.settings.SFX != 0, c.sfx);
  EXPECT_EQ(C(kEnableMusicBox).checked, c.music);
  EXPECT_EQ(C(kEnableSfxBox).checked, c.sfx);
  EXPECT_EQ(C(kVolumeTrackbar).enabled, c.volumeEnabled);
  EXPECT_EQ(C(kVolumeLabel).enabled, c.volumeEnabled);
}

// The volume controls are disabled when both kinds of sound are off. BothOffThenMusic goes from
// on/on to off/on, off/off and then on/off, so the volume must be disabled at the second click and
// enabled again at the third. The two longer rows turn the sounds off in opposite orders.
INSTANTIATE_TEST_SUITE_P(
    Clicks, VolumeEnable,
    ::testing::Values(SoundCase{"MusicOff", {kEnableMusicBox}, false, true, true},
                      SoundCase{"EffectsOff", {kEnableSfxBox}, true, false, true},
                      SoundCase{"BothOff", {kEnableMusicBox, kEnableSfxBox}, false, false, false},
                      SoundCase{"BothOffThenMusic",
                                {kEnableMusicBox, kEnableSfxBox, kEnableMusicBox},
                                true,
                                false,
                                true},
                      SoundCase{"BothOffThenEffects",
                                {kEnableSfxBox, kEnableMusicBox, kEnableSfxBox},
                                false,
                                true,
                                true}),
    [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

// Here the volume state comes from the stored settings when the dialog starts. The table above
// reaches it through clicks, so both routes must apply the same rule.
TEST_F(ConfigDialogTest, StoredSoundOffStartsWithTheVolumeDisabled) {
  host.SetRegistryValue(kKey, "Music", 1);
  host.SetRegistryValue(kKey, "SFX", 1);
  Open();
  EXPECT_FALSE(C(kVolumeTrackbar).enabled);
  EXPECT_FALSE(C(kVolumeLabel).enabled);
}

// Hiding the time only disables the two clock radios. The 24-hour choice stays checked and stays
// in the settings, so it is still there when the time is shown again.
TEST_F(ConfigDialogTest, ClockStylesFollowShowTimeButKeepTheirState) {
  Open();
  dialog->Click(kClock24hRadio);
  EXPECT_TRUE(app.settings.DigClock_24H);
  EXPECT_TRUE(C(kClock24hRadio).checked);
  EXPECT_FALSE(C(kClock12hRadio).checked);

  dialog->Click(kShowTimeBox);
  EXPECT_FALSE(app.settings.ShowTime);
  EXPECT_FALSE(C(kClock24hRadio).enabled);
  EXPECT_FALSE(C(kClock12hRadio).enabled);
  EXPECT_TRUE(C(kClock24hRadio).checked);
  EXPECT_TRUE(app.settings.DigClock_24H);

  dialog->Click(kShowTimeBox);
  EXPECT_TRUE(C(kClock24hRadio).enabled);
  EXPECT_TRUE(C(kClock12hRadio).enabled);
  dialog->Click(kClock12hRadio);
  EXPECT_FALSE(app.settings.DigClock_24H);
  EXPECT_FALSE(C(kClock24hRadio).checked);
  EXPECT_TRUE(C(kClock12hRadio).checked);
}

TEST_F(ConfigDialogTest, StoredClockHiddenStartsWithTheStylesDisabled) {
  host.SetRegistryValue(kKey, "ShowTime", 1);
  host.SetRegistryValue(kKey, "DigClock_24H", 2);
  Open();
  EXPECT_FALSE(C(kClock24hRadio).enabled);
  EXPECT_FALSE(C(kClock12hRadio).enabled);
  EXPECT_TRUE(C(kClock24hRadio).checked);
}

// field reads the tested member out of the settings, so one test body serves different members.
// value is the registry name under which OK stores it.
struct ToggleCase {
  const char* name;
  int box;
  std::function<bool(const SaverSettings&)> field;
  const char* value;
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class BoxToggles : public ConfigDialogTest, public ::testing::WithParamInterface<ToggleCase> {};

// Two clicks bring the box back to where it began and a third leaves it the other way, so the
// stored value must be the opposite of the default. ShowFPS starts off and ends stored as 2; the
// other five start on and end stored as 1.
TEST_P(BoxToggles, SettingAndBoxAgreeAndOkStoresIt) {
  const ToggleCase& c = GetParam();
  Open();
  bool initial = c.field(app.settings);
  dialog->Click(c.box);
  EXPECT_NE(c.field(app.settings), initial);
  EXPECT_EQ(C(c.box).checked, !initial);
  dialog->Click(c.box);
  EXPECT_EQ(c.field(app.settings), initial);
  EXPECT_EQ(C(c.box).checked, initial);
  dialog->Click(c.box);
  dialog->Click(IDOK);
  EXPECT_EQ(Stored(c.value), initial ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxToggles,
    ::testing::Values(
        ToggleCase{"ShowFPS", kShowFpsBox, [](const SaverSettings& s) { return s.ShowFPS != 0; },
                   "ShowFPS"},
        ToggleCase{"ExitOnMouseMove", kExitOnMouseMoveBox,
                   [](const SaverSettings& s) { return s.ExitOnMouseMove != 0; },
                   "ExitOnMouseMove"},
        ToggleCase{"ShowTime", kShowTimeBox, [](const SaverSettings& s) { return s.ShowTime != 0; },
                   "ShowTime"},
        ToggleCase{"Music", kEnableMusicBox, [](const SaverSettings& s) { return s.Music != 0; },
                   "Music"},
        ToggleCase{"SFX", kEnableSfxBox, [](const SaverSettings& s) { return s.SFX != 0; }, "SFX"},
        ToggleCase{"UseDesktopSettings", kUseDesktopSettingsBox,
                   [](const SaverSettings& s) { return s.UseDesktopSettings != 0; },
                   "UseDesktopSettings"}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

// The list is enabled exactly when the box is clear, since a mode chosen by hand has no use while
// the desktop's own is taken.
TEST_F(ConfigDialogTest, DesktopSettingsBoxEnablesTheModeListWhenCleared) {
  Open();
  dialog->Click(kUseDesktopSettingsBox);
  EXPECT_TRUE(C(kVideoModeList).enabled);
  dialog->Click(kUseDesktopSettingsBox);
  EXPECT_FALSE(C(kVideoModeList).enabled);
}

TEST_F(ConfigDialogTest, ComboItemsCarryTheModeIndexAndTheSupportedOrdinal) {
  // Supported: NONE, 2 and 4 samples.
  for (DWORD t = 3; t <= 16; ++t)
    if (t != 4) trace.Config().failMultiSampleTypes.insert(t);
  Open();
  const FakeControl& modes = C(kVideoModeList);
  ASSERT_EQ(modes.items.size(), 8u);
  const char* texts[] = {"640 x 480 32 bits",   "640 x 480 16 bits",  "800 x 600 32 bits",
                         "800 x 600 16 bits",   "1024 x 768 32 bits", "1024 x 768 16 bits",
                         "1280 x 1024 32 bits", "1280 x 1024 16 bits"};
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(modes.items[j].text, texts[j]);
    EXPECT_EQ(modes.items[j].data, j);
  }
  const FakeControl& samples = C(kAntialiasingList);
  ASSERT_EQ(samples.items.size(), 3u);
  EXPECT_EQ(samples.items[0].text, "None");
  EXPECT_EQ(samples.items[1].text, "2 samples");
  EXPECT_EQ(samples.items[2].text, "4 samples");
  // The item data is the place in the list of supported types, not the number of samples. With 3
  // samples refused, item 2 carries 2 but stands for 4 samples.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(samples.items[k].data, k);
  EXPECT_EQ(samples.selection, 0);

  // Item 2 is looked up among the supported types, NONE, 2 and 4, and gives 4. Using the item data
  // directly as a sample count would store 2.
  dialog->Select(kAntialiasingList, 2);
  EXPECT_EQ(app.settings.FSAA, 4);
  EXPECT_EQ(app.deviceList.chosen.multiSampleType, static_cast<D3DMULTISAMPLE_TYPE>(4));

  // Item 3 is the fourth mode, 800 x 600 in 16 bits. Selecting it must update both the settings
  // and the format chosen in the device list, because the device list holds its own copy of the
  // choice.
  dialog->Select(kVideoModeList, 3);
  EXPECT_EQ(app.settings.Width, 800);
  EXPECT_EQ(app.settings.Height, 600);
  EXPECT_EQ(app.settings.BitCount, 16);
  EXPECT_EQ(app.deviceList.chosen.format, D3DFMT_R5G6B5);

  dialog->Click(IDOK);
  EXPECT_EQ(Stored("FSAA"), 4u);
  EXPECT_EQ(Stored("Width"), 800u);
  EXPECT_EQ(Stored("BitCount"), 16u);
}

TEST_F(ConfigDialogTest, SelectionWithoutAnItemIsIgnored) {
  Open();
  SaverSettings before = app.settings;
  std::uint32_t modeBefore = app.deviceList.CurrentDevice()->currentMode;
  // Opening the dialog has already recorded WM_INITDIALOG, so the list is emptied to leave just
  // what the selections cause.
  app.extraMessages.clear();
  // An index of -1 means that nothing is selected. The procedure still answers TRUE, but must not
  // use -1 as an index into the modes or sample types.
  for (int list : {kVideoModeList, kAntialiasingList}) {
    EXPECT_EQ(dialog->Select(list, -1), TRUE);
    EXPECT_EQ(C(list).selection, -1);
  }
  EXPECT_EQ(app.settings.Width, before.Width);
  EXPECT_EQ(app.settings.Height, before.Height);
  EXPECT_EQ(app.settings.FSAA, before.FSAA);
  EXPECT_EQ(app.deviceList.CurrentDevice()->currentMode, modeBefore);
  EXPECT_TRUE(app.extraMessages.empty());  // the procedure returned before the extra command
}

// dragTo is the thumb position for the TB_THUMBPOSITION and TB_THUMBTRACK rows. Line, page and end
// codes move the thumb by themselves, and their rows give 0.
struct ScrollCase {
  const char* name;
  int trackbar;
  WORD code;
  int dragTo;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class TrackbarScroll : public ConfigDialogTest, public ::testing::WithParamInterface<ScrollCase> {};

// Whatever moved the thumb, the value OK stores and the label are the thumb's.
TEST_P(TrackbarScroll, EveryWayOfMovingTheThumbStoresItsValueAndShowsIt) {
  const ScrollCase& c = GetParam();
  Open();
  dialog->Scroll(c.trackbar, c.code, c.dragTo);
  // The expected values are read back from the thumbs and not written in the table, so the rows do
  // not depend on how far a code moves them.
  int volume = C(kVolumeTrackbar).position;
  int gamma = C(kGammaTrackbar).position;
  // Guards the checks below, which would hold at the defaults of 31 and 100 even if the scroll had
  // done nothing.
  ASSERT_TRUE(c.trackbar == kVolumeTrackbar ? volume != 31 : gamma != 100)
      << "the thumb should have moved";
  EXPECT_EQ(app.settings.MusicVolume, volume);
  EXPECT_EQ(app.settings.GmCntrl, gamma);
  EXPECT_EQ(C(kGammaLabel).text, "&Gamma Control: " + std::to_string(gamma) + "%");
  dialog->Click(IDOK);
  EXPECT_EQ(Stored("MusicVolume"), static_cast<DWORD>(volume));
  EXPECT_EQ(Stored("GmCntrl"), static_cast<DWORD>(gamma));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TrackbarScroll,
    ::testing::Values(ScrollCase{"GammaLineDown", kGammaTrackbar, TB_LINEDOWN, 0},
                      ScrollCase{"GammaLineUp", kGammaTrackbar, TB_LINEUP, 0},
                      ScrollCase{"VolumeLineDown", kVolumeTrackbar, TB_LINEDOWN, 0},
                      ScrollCase{"VolumeLineUp", kVolumeTrackbar, TB_LINEUP, 0},
                      ScrollCase{"GammaTop", kGammaTrackbar, TB_TOP, 0},
                      ScrollCase{"GammaBottom", kGammaTrackbar, TB_BOTTOM, 0},
                      ScrollCase{"VolumeTop", kVolumeTrackbar, TB_TOP, 0},
                      ScrollCase{"VolumeBottom", kVolumeTrackbar, TB_BOTTOM, 0},
                      ScrollCase{"GammaThumbPosition", kGammaTrackbar, TB_THUMBPOSITION, 150},
                      ScrollCase{"GammaPageUp", kGammaTrackbar, TB_PAGEUP, 0},
                      ScrollCase{"GammaPageDown", kGammaTrackbar, TB_PAGEDOWN, 0},
                      ScrollCase{"VolumePageDown", kVolumeTrackbar, TB_PAGEDOWN, 0},
                      ScrollCase{"GammaDrag", kGammaTrackbar, TB_THUMBTRACK, 187},
                      ScrollCase{"VolumeDrag", kVolumeTrackbar, TB_THUMBTRACK, 77}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

// Both trackbars belong to the same dialog and report through the same kind of message, so
// handling one must not lose the value of the other. The down codes raise the value: gamma goes up
// by one line to 101, volume by its page of 10 to 41.
TEST_F(ConfigDialogTest, AScrollOfOneTrackbarKeepsTheOthersValue) {
  Open();
  dialog->Scroll(kGammaTrackbar, TB_LINEDOWN);   // 101
  dialog->Scroll(kVolumeTrackbar, TB_PAGEDOWN);  // 31 + 10
  EXPECT_EQ(app.settings.MusicVolume, 41);
  EXPECT_EQ(app.settings.GmCntrl, 101);
  EXPECT_EQ(C(kGammaLabel).text, "&Gamma Control: 101%");
}

// OK that cannot store says so, with the store's words for where and why, and leaves the dialog
// open; once the store works again OK saves and ends.
TEST_F(ConfigDialogTest, OkThatCannotSaveShowsWhyAndKeepsTheDialogOpen) {
  Open();
  dialog->Click(kShowFpsBox);
  host.SetRegistryFailing(true);
  // Counted once the registry refuses writes, so the later comparison shows that the failed OK
  // stored nothing.
  std::size_t storesBefore = host.Stores().size();
  EXPECT_EQ(dialog->Click(IDOK), TRUE);
  EXPECT_FALSE(dialog->Ended());
  ASSERT_EQ(dialog->Messages().size(), 1u);
  const FakeMessage& box = dialog->Messages()[0];
  EXPECT_EQ(box.caption, "Quellorin");
  EXPECT_NE(box.text.find("could not be saved"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("the fake store: refused"), std::string::npos) << box.text;
  // The mask 0xF0 keeps the icon bits of the message box type, so the check does not depend on
  // which buttons the box has.
  EXPECT_EQ(box.type & 0xF0u, MB_ICONERROR);
  EXPECT_EQ(host.Stores().size(), storesBefore);

  host.SetRegistryFailing(false);
  dialog->Click(IDOK);
  EXPECT_TRUE(dialog->Ended());
  EXPECT_EQ(dialog->Result(), 1);
  EXPECT_EQ(Stored("ShowFPS"), 2u);
  // Still the one message from the failed attempt: the OK that succeeded must not show a box.
  EXPECT_EQ(dialog->Messages().size(), 1u);
}

// The application's own setting failing to store is a failed save too.
class FailingExtraApp : public GrassApp {
 public:
  // Reports failure without touching the registry, so the dialog's own settings can still be
  // stored and the extra setting is the sole cause of the failed save.
  bool WriteExtraSettings() override { return false; }
};

TEST_F(ConfigDialogTest, AnExtraSettingThatCannotBeStoredKeepsTheDialogOpen) {
  FailingExtraApp failing;  // the newest application object is the one the procedure reaches
  EXPECT_EQ(failing.deviceList.EnumerateDevices(), 0);
  // Uses its own controls and not Open, because Open enumerates devices for the fixture's app,
  // while the procedure works on the object named failing.
  FakeDialogControls extra(kConfigurationDialogId);
  extra.Start(ConfigDialogProc);
  extra.Click(IDOK);
  EXPECT_FALSE(extra.Ended());
  EXPECT_EQ(extra.Messages().size(), 1u);
}

TEST_F(ConfigDialogTest, VisitWithoutADesktopOpenerShowsTheAddress) {
  host.SetShellOpenFailing(true);
  Open();
  dialog->Click(kVisitButton);
  ASSERT_EQ(dialog->Messages().size(), 1u);
  EXPECT_NE(dialog->Messages()[0].text.find(QUELLORIN_HOMEPAGE), std::string::npos)
      << dialog->Messages()[0].text;
  EXPECT_FALSE(dialog->Ended());
  host.SetShellOpenFailing(false);
  dialog->Click(kVisitButton);
  EXPECT_EQ(dialog->Messages().size(), 1u);  // an opener that starts needs no box
}

TEST_F(ConfigDialogTest, WithoutEffectsTheEffectsBoxIsHiddenAndOkStoresEffectsOff) {
  // Set before Open, because the dialog decides at its start whether to show the effects box. SFX
  // is on by default, yet it must be off once the dialog is open; with music turned off too,
  // nothing is left to keep the volume enabled.
  app.sfxAvailable = false;
  Open();
  EXPECT_FALSE(C(kEnableSfxBox).visible);
  EXPECT_FALSE(app.settings.SFX);
  EXPECT_TRUE(C(kVolumeTrackbar).enabled);  // music alone keeps it
  dialog->Click(kEnableMusicBox);
  EXPECT_FALSE(C(kVolumeTrackbar).enabled);
  dialog->Click(IDOK);
  EXPECT_EQ(Stored("SFX"), 1u);
}

TEST_F(ConfigDialogTest, VisitOpensTheHomePageAndAboutShowsItsBoxOverTheDialog) {
  FakeDialogHost dialogs;
  INT_PTR aboutInit = -1;
  // The script plays the user when a dialog with this template is shown. The About box is modal,
  // so it has to click OK itself for the click on the About button below to return.
  dialogs.SetScript(kAboutDialogId, [&](FakeDialogControls& about) {
    // Calls the procedure directly to catch its answer to WM_INITDIALOG; aboutInit starts at -1,
    // so TRUE can come from this call alone.
    aboutInit = AboutDialogProc(about.Handle(), WM_INITDIALOG, 0, 0);
    about.Click(IDOK);
  });
  Open();
  dialog->Click(kVisitButton);
  ASSERT_EQ(host.ShellOpens().size(), 1u);
  EXPECT_EQ(host.ShellOpens()[0].operation, "open");
  EXPECT_EQ(host.ShellOpens()[0].file, QUELLORIN_HOMEPAGE);

  dialog->Click(kAboutButton);
  ASSERT_EQ(dialogs.ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs.ShownDialogs()[0].templateId, kAboutDialogId);
  EXPECT_EQ(dialogs.ShownDialogs()[0].owner, dialog->Handle());
  EXPECT_EQ(dialogs.ShownDialogs()[0].result, 1);
  EXPECT_EQ(aboutInit, TRUE);
  EXPECT_FALSE(dialog->Ended());
}

TEST_F(ConfigDialogTest, AboutBoxEndsWithOneOnOkAndTwoOnCancel) {
  // A new dialog is built for each button, because the first click has already ended the one
  // before.
  for (auto [button, result] : {std::pair{IDOK, 1}, std::pair{IDCANCEL, 2}}) {
    FakeDialogControls about(kAboutDialogId);
    EXPECT_EQ(about.Start(AboutDialogProc), TRUE);
    EXPECT_EQ(about.Click(button), TRUE);
    EXPECT_TRUE(about.Ended());
    EXPECT_EQ(about.Result(), result);
  }
}

// The box belongs to the application and not to the dialog, so the click must travel through
// OnExtraCommand to change moreGrass. It goes from true to false, which OK stores as 1.
TEST_F(ConfigDialogTest, ExtraSettingBoxTogglesThroughTheApplicationAndOkStoresIt) {
  Open();
  EXPECT_TRUE(C(kGrassBox).checked);
  dialog->Click(kGrassBox);
  EXPECT_FALSE(app.moreGrass);
  EXPECT_FALSE(C(kGrassBox).checked);
  dialog->Scroll(kGammaTrackbar, TB_LINEUP);
  dialog->Click(IDOK);
  EXPECT_EQ(Stored("UseMoreGrass"), 1u);
  // Every message but the ending one reached the application's extra command.
  EXPECT_EQ(app.extraMessages, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND, WM_HSCROLL}));
}

TEST_F(ConfigDialogTest, LogHasTheStartAndSaveLinesAndIsClosedByOk) {
  // mkdtemp writes the final folder name over the X characters, so this must be a writable array
  // and not a pointer to a literal.
  char folder[] = "/tmp/qdialoglogXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string file = std::string(folder) + "/Config_Log.txt";
  app.log.enabled = true;
  // Opened before the dialog so that the device enumeration and the start of the dialog are
  // written to it.
  app.log.Open(file.c_str());
  Open();
  dialog->Click(IDOK);
  EXPECT_FALSE(app.log.isOpen);
  // Binary mode keeps the \r\n line ends as they are in the file, which the expected text spells
  // out.
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // After the device list's own lines: the dialog's, in order, then the log's closing lines.
  const std::string expected =
      "Enumerate Device List complete\r\n"
      "Read settings from reg complete.\r\n"
      "Video mode controls init complete.\r\n"
      "Dialog controls init complete.\r\n"
      "Def Dialog controls init complete.\r\n"
      "Create Config Window complete.\r\n"
      "Write settings to reg complete.\r\n"
      "\r\n"
      "Log finished\r\n";
  // Without this check a shorter log would make the subtraction below wrap round, and substr would
  // throw instead of giving a readable failure.
  ASSERT_GE(text.str().size(), expected.size());
  EXPECT_EQ(text.str().substr(text.str().size() - expected.size()), expected);
  // The file goes first, since a folder that still holds something cannot be removed.
  std::remove(file.c_str());
  std::remove(folder);
}

// Follows the whole route from the command line to the stored setting: /c selects the configure
// mode, CreateSaverWindow makes the application ready, and Run shows the dialog through the
// installed runner. The command line names no window, so the owner is null.
TEST_F(ConfigDialogTest, ConfigureModeRunsTheDialogThroughTheInstalledHost) {
  FakeDialogHost dialogs;
  HWND seen = nullptr;
  dialogs.SetScript(kConfigurationDialogId, [&](FakeDialogControls& d) {
    seen = d.Handle();
    d.Click(kShowFpsBox);
    d.Click(IDOK);
  });
  SetConfigurationDialogRunner(RunConfigurationDialog);
  host.SetCommandLine("quellorin.scr /c");
  app.CreateSaverWindow(nullptr);
  ASSERT_TRUE(app.canRun);
  EXPECT_EQ(app.Run(), 0);
  // The runner outlives this test's objects, so it is cleared again to keep later tests from
  // starting the dialog through it.
  SetConfigurationDialogRunner(nullptr);
  ASSERT_EQ(dialogs.ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs.ShownDialogs()[0].templateId, kConfigurationDialogId);
  EXPECT_EQ(dialogs.ShownDialogs()[0].owner, nullptr);
  EXPECT_EQ(dialogs.ShownDialogs()[0].result, 1);
  EXPECT_EQ(app.windows.mainWindow, seen);
  EXPECT_EQ(Stored("ShowFPS"), 2u);
}

}  // namespace
