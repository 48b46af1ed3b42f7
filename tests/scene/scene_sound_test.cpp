#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/event_log.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/fake/recording_audio.h"
#include "scene_rig.h"
#include "sound/sound_manager.h"

namespace {

class SceneSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRecordingAudio();
    UnbindAudioLibrary();
    InstallAudioBackend(&RecordingAudioEntryPoints());
    bytes.assign(4096, 0x55);
    for (int id : {482, 483, 484}) rig.host.AddResource("WAVE", id, bytes.data(), bytes.size());
  }
  void TearDown() override {
    UnbindAudioLibrary();
    InstallAudioBackend(nullptr);
  }
  // A saver that has not played yet (a sound manager, once shut down, stays silent).
  void FreshSaver(BOOL music, BOOL sfx) {
    rig.saver = std::make_unique<CNatureSaver>();
    rig.saver->SetDefaults();
    rig.saver->settings = kDefaultSettings;
    rig.saver->settings.Music = music;
    rig.saver->settings.SFX = sfx;
    rig.saver->device = rig.device;
  }
  int Placements() { return TheRecordingAudio().CountOf("ChannelSet3DPosition"); }

  SceneRig rig;
  std::vector<unsigned char> bytes;
};

TEST_F(SceneSoundTest, EffectsFollowTheCameraOnlyWhileSfxIsOn) {
  rig.saver->settings.Music = FALSE;
  rig.saver->settings.SFX = TRUE;
  rig.saver->InitSound();
  int before = Placements();
  rig.saver->director.view.eye = Vec3(31.1f, 1.25f, -12.58f);  // 10 units in front of the waterfall
  rig.saver->director.view.yaw = 90.0f;
  rig.saver->UpdateFrame(rig.device, 16.0f);
  EXPECT_EQ(before + 6, Placements());
  // The waterfall's roar (effect 4, placed first) sits straight ahead at distance 10.
  std::vector<std::string> placed = TheRecordingAudio().CallsTo("ChannelSet3DPosition");
  ASSERT_GE(placed.size(), 6u);
  EXPECT_NE(std::string::npos, placed[placed.size() - 6].find("(0,0,10)"))
      << placed[placed.size() - 6];

  rig.saver->settings.SFX = FALSE;
  rig.saver->UpdateFrame(rig.device, 16.0f);
  EXPECT_EQ(before + 6, Placements());
  rig.saver->FreeSound();
}

std::vector<std::string> g_logged;

// The sounds started while the models warm make the calls, in the order, that starting them at
// InitSound makes, and the log still gets their line once, at InitSound.
TEST_F(SceneSoundTest, StartedBehindTheWarmUpTheyPlayAsIfStartedAtInitSound) {
  for (int id : {468, 486}) rig.host.AddResource("SOUND", id, bytes.data(), bytes.size());
  SetEventLogObserver([](const char* line) { g_logged.push_back(line); });
  struct Case {
    BOOL music, sfx;
  } cases[] = {{TRUE, TRUE}, {FALSE, TRUE}, {TRUE, FALSE}};
  for (const Case& c : cases) {
    auto run = [&](bool early) {
      ResetRecordingAudio();
      UnbindAudioLibrary();
      g_logged.clear();
      FreshSaver(c.music, c.sfx);
      if (early) {
        EXPECT_EQ(0, rig.saver->FinishLoading(rig.device));
      }
      rig.saver->InitSound();
      std::vector<std::string> calls = TheRecordingAudio().calls;
      rig.saver->FreeSound();
      return calls;
    };
    const std::vector<std::string> inline_ = run(false);
    const std::vector<std::string> inlineLog = g_logged;
    const std::vector<std::string> early = run(true);
    EXPECT_EQ(early, inline_) << "music " << c.music << ", sfx " << c.sfx;
    EXPECT_GT(early.size(), 2u);
    const std::vector<std::string> earlyLog = g_logged;
    for (const std::vector<std::string>* log : {&inlineLog, &earlyLog}) {
      std::size_t lines = 0;
      for (const std::string& line : *log) lines += line == kSoundInitCompleteLine;
      EXPECT_EQ(lines, 1u);
      ASSERT_FALSE(log->empty());
      EXPECT_EQ(log->back(), kSoundInitCompleteLine) << "logged by InitSound, last";
    }
  }
  // FinishLoading really started them: the start is there to be finished.
  ResetRecordingAudio();
  UnbindAudioLibrary();
  FreshSaver(TRUE, TRUE);
  EXPECT_EQ(0, rig.saver->FinishLoading(rig.device));
  EXPECT_TRUE(rig.saver->soundStart.Finish());
  EXPECT_GT(TheRecordingAudio().CountOf("SampleLoad"), 0);
  rig.saver->FreeSound();
  SetEventLogObserver(nullptr);
}

}  // namespace
