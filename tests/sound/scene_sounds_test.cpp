/*
 * Checks which sounds the scene starts, where it places them and what it releases, by comparing
 * the calls that reach a recording audio back end. A test registers resources with the fake host,
 * calls Init with a choice of music and effects, and compares the log with exact strings; many
 * clear the log first, so that only the next step's calls show. The strings contain handles the
 * recorder gives out, such as 0x200 for the first sample channel and 0x300 for the first stream,
 * so they depend on load order.
 */
#include "sound/scene_sounds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "math/view_matrix.h"
#include "platform/audio/fake/recording_audio.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "shell/saver_settings.h"

namespace {

using Calls = std::vector<std::string>;

// Distinct sizes tell the resources apart in the fake's log.
constexpr DWORD kSize468 = 4680, kSize486 = 4860, kSize482 = 482, kSize483 = 483, kSize484 = 484;

class SceneSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder is shared by all tests, so calls and handles left by an earlier one must go
    // first.
    ResetRecordingAudio();
    // The library binding is global too; dropping it makes the next Init bind to the recorder.
    UnbindAudioLibrary();
    InstallAudioBackend(&RecordingAudioEntryPoints());
    // One buffer backs every resource, so it must be at least as long as the largest size claimed
    // for one, 4860.
    bytes.assign(8192, 0x55);
    SetOsHost(&host);
  }
  // Each test's CSceneSounds is a local of its body, so it is already gone when the host and back
  // end are removed.
  void TearDown() override {
    SetOsHost(nullptr);
    UnbindAudioLibrary();
    InstallAudioBackend(nullptr);
  }
  void AddAllResources() {
    host.AddResource("SOUND", 468, bytes.data(), kSize468);
    host.AddResource("SOUND", 486, bytes.data(), kSize486);
    host.AddResource("WAVE", 482, bytes.data(), kSize482);
    host.AddResource("WAVE", 483, bytes.data(), kSize483);
    host.AddResource("WAVE", 484, bytes.data(), kSize484);
  }
  SceneSoundSettings Settings(BOOL music, BOOL sfx) {
    SceneSoundSettings s;
    s.MusicVolume = kDefaultSettings.MusicVolume;
    s.Music = music;
    s.SFX = sfx;
    return s;
  }
  // Has to match the recorder's text character for character; only the size differs from one sound
  // to another.
  static std::string SampleLoadOf(DWORD size) {
    return "SampleLoad(1,0," + std::to_string(size) + ",1,0x30008)";
  }
  static std::string StreamOf(DWORD size) {
    return "StreamCreateFile(1,0," + std::to_string(size) + ",0x0)";
  }

  FakeOsHost host;
  std::vector<unsigned char> bytes;
  RecordingAudio& fake = TheRecordingAudio();
};

// Six effects come from three resources: 483 is loaded three times, 484 once and 482 twice, each
// load getting its own channel.
TEST_F(SceneSoundsTest, BothOnPlaysBothStreamsAndTheSixEffectsWithTheirAttributes) {
  AddAllResources();
  CSceneSounds sounds;
  sounds.Init(Settings(TRUE, TRUE), nullptr, nullptr);
  EXPECT_EQ(fake.CallsTo("SetVolume"), Calls{"SetVolume(31)"});
  EXPECT_EQ(fake.CallsTo("StreamCreateFile"), (Calls{StreamOf(kSize468), StreamOf(kSize486)}));
  EXPECT_EQ(fake.CallsTo("SampleLoad"),
            (Calls{SampleLoadOf(kSize483), SampleLoadOf(kSize483), SampleLoadOf(kSize483),
                   SampleLoadOf(kSize484), SampleLoadOf(kSize482), SampleLoadOf(kSize482)}));
  EXPECT_EQ(fake.CallsTo("ChannelSet3DAttributes"),
            (Calls{"ChannelSet3DAttributes(0x200,0,15,0,360,360,0)",
                   "ChannelSet3DAttributes(0x201,0,15,0,360,360,0)",
                   "ChannelSet3DAttributes(0x202,0,15,0,360,360,0)",
                   "ChannelSet3DAttributes(0x203,0,35,0,360,360,35)",
                   "ChannelSet3DAttributes(0x204,0,20,0,360,360,20)",
                   "ChannelSet3DAttributes(0x205,0,20,0,360,360,20)"}));
  // Streams and effects all loop.
  for (const std::string& call : fake.CallsTo("ChannelSetFlags"))
    EXPECT_NE(call.find(",4)"), std::string::npos) << call;
  // Two streams and six effects. The count also keeps the loop above from passing on an empty
  // list.
  EXPECT_EQ(fake.CountOf("ChannelSetFlags"), 8);
  EXPECT_EQ(sounds.firstStream, 0);
  EXPECT_EQ(sounds.secondStream, 1);
}

TEST_F(SceneSoundsTest, MusicOffWithEffectsOnPlaysOnlyTheSecondStreamAndTheEffects) {
  AddAllResources();
  CSceneSounds sounds;
  sounds.Init(Settings(FALSE, TRUE), nullptr, nullptr);
  EXPECT_EQ(fake.CallsTo("StreamCreateFile"), Calls{StreamOf(kSize486)});
  EXPECT_EQ(fake.CountOf("SampleLoad"), 6);
  EXPECT_EQ(sounds.firstStream, -1);
  // Stream indices follow load order, so the second piece takes 0 when the first is not loaded.
  // Code must go by secondStream and not assume 1.
  EXPECT_EQ(sounds.secondStream, 0);
}

TEST_F(SceneSoundsTest, MusicOnWithEffectsOffPlaysBothStreamsAndPlacesNothing) {
  AddAllResources();
  CSceneSounds sounds;
  sounds.Init(Settings(TRUE, FALSE), nullptr, nullptr);
  EXPECT_EQ(fake.CallsTo("StreamCreateFile"), (Calls{StreamOf(kSize468), StreamOf(kSize486)}));
  EXPECT_EQ(fake.CountOf("SampleLoad"), 0);
  // Drops what Init logged, so that anything found below would come from Place.
  fake.calls.clear();
  sounds.Place(Mat4Identity());
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SceneSoundsTest, BothOffBindsNothingAndStillLogsTheLine) {
  AddAllResources();
  // The process id keeps test processes running side by side from sharing a file.
  std::string path = ::testing::TempDir() + "scene_sounds_log_" + std::to_string(getpid()) + ".txt";
  CEventLog log;
  log.Open(path.c_str());
  CSceneSounds sounds;
  sounds.Init(Settings(FALSE, FALSE), &log, nullptr);
  // Place and Free are run as well, so the empty log covers all three calls with both settings
  // off.
  sounds.Place(Mat4Identity());
  sounds.Free();
  log.Close();
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(g_audioLibrary.module, nullptr);
  EXPECT_TRUE(sounds.manager.tables.samples.empty());
  // Binary mode keeps the line ending as written, so that \r\n can be compared.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("SoundSys Init Comlete.\r\n"), std::string::npos) << text.str();
  std::remove(path.c_str());
}

TEST_F(SceneSoundsTest, AMissingOrEmptyResourceSkipsOnlyThatSound) {
  // SOUND 468 is never added, which covers a missing resource, while WAVE 483 below exists with
  // size 0.
  host.AddResource("SOUND", 486, bytes.data(), kSize486);
  host.AddResource("WAVE", 483, bytes.data(), 0);  // empty: the three birds are skipped
  host.AddResource("WAVE", 482, bytes.data(), kSize482);
  host.AddResource("WAVE", 484, bytes.data(), kSize484);
  CSceneSounds sounds;
  sounds.Init(Settings(TRUE, TRUE), nullptr, nullptr);
  EXPECT_EQ(fake.CallsTo("StreamCreateFile"), Calls{StreamOf(kSize486)});
  EXPECT_EQ(fake.CallsTo("SampleLoad"),
            (Calls{SampleLoadOf(kSize484), SampleLoadOf(kSize482), SampleLoadOf(kSize482)}));
  EXPECT_EQ(sounds.firstStream, -1);
  EXPECT_EQ(sounds.effects[0], -1);
  // Slots keep their places while sample indices close up: the birds leave -1 in slots 0 to 2, and
  // the waterfall in slot 3 gets the first index, 0.
  EXPECT_EQ(sounds.effects[3], 0);
  fake.calls.clear();
  sounds.Place(Mat4Identity());
  // Only the waterfall and the two river sounds are left to move.
  EXPECT_EQ(fake.CountOf("ChannelSet3DPosition"), 3);
}

TEST_F(SceneSoundsTest, TheMasterVolumeIsTheLowByteOfMusicVolume) {
  AddAllResources();
  SceneSoundSettings s = Settings(TRUE, TRUE);
  // 300 is 256 + 44, so the low byte is 44.
  s.MusicVolume = 300;
  CSceneSounds sounds;
  sounds.Init(s, nullptr, nullptr);
  EXPECT_EQ(fake.CallsTo("SetVolume"), Calls{"SetVolume(44)"});
}

TEST_F(SceneSoundsTest, PlaceMovesTheEffectsInOrderFourToSixThenOneToThree) {
  AddAllResources();
  CSceneSounds sounds;
  sounds.Init(Settings(TRUE, TRUE), nullptr, nullptr);
  fake.calls.clear();
  // Every move is followed by its own Apply3D, giving twelve calls for six effects.
  sounds.Place(Mat4Identity());
  // Channels 0x200..0x205 belong to effects 1..6; with the identity view, world = listener frame.
  EXPECT_EQ(fake.calls,
            (Calls{"ChannelSet3DPosition(0x203,(31.1,1.25,-2.58),null,(0,0,0))", "Apply3D()",
                   "ChannelSet3DPosition(0x204,(-33,0,-3),null,(0,0,0))", "Apply3D()",
                   "ChannelSet3DPosition(0x205,(-10,0,-3),null,(0,0,0))", "Apply3D()",
                   "ChannelSet3DPosition(0x200,(-5.29,3.5,-74.21),null,(0,0,0))", "Apply3D()",
                   "ChannelSet3DPosition(0x201,(-29.89,9,58.39),null,(0,0,0))", "Apply3D()",
                   "ChannelSet3DPosition(0x202,(-48.45,6.15,-50.41),null,(0,0,0))", "Apply3D()"}));
}

TEST_F(SceneSoundsTest, AnEffectStraightAheadAtDistanceTenSitsAtZeroZeroTen) {
  AddAllResources();
  CSceneSounds sounds;
  sounds.Init(Settings(FALSE, TRUE), nullptr, nullptr);
  // The camera 10 units west of the river's first sound, looking east at it.
  const Vec3 river = kSceneEffects[4].position;
  Mat4 view;
  ASSERT_EQ(ViewMatrixLookAt(view, Vec3(river.x - 10.0f, river.y, river.z), river, Vec3(0, 1, 0)),
            S_OK);
  sounds.Place(view);
  // Reads the position the manager stored, which is in the listener's frame, where straight ahead
  // is +z.
  const SampleRecord& r = sounds.manager.tables.samples[sounds.effects[4]];
  EXPECT_NEAR(r.position.x, 0.0f, 1e-5f);
  EXPECT_NEAR(r.position.y, 0.0f, 1e-5f);
  EXPECT_NEAR(r.position.z, 10.0f, 1e-5f);
  EXPECT_FLOAT_EQ(r.velocity.x, 0.0f);
}

TEST_F(SceneSoundsTest, FreeShutsTheManagerDownUnderTheSameGates) {
  AddAllResources();
  CSceneSounds sounds;
  // With music off only the second piece is loaded, so six samples and one stream are to be freed.
  sounds.Init(Settings(FALSE, TRUE), nullptr, nullptr);
  fake.calls.clear();
  sounds.Free();
  EXPECT_EQ(fake.CountOf("SampleFree"), 6);
  EXPECT_EQ(fake.CallsTo("StreamFree"), Calls{"StreamFree(0x300)"});
  // The library itself is shut down last, after the samples and the stream have been released
  // through it.
  EXPECT_EQ(fake.calls.back(), "Free()");
  EXPECT_EQ(sounds.manager.enabled, 0u);
}

}  // namespace
