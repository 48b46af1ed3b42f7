/*
 * Drives SoundManager against a recording audio back end and compares the text and order of the
 * library calls it makes. The fixture clears the recording and drops any old binding before it
 * installs the fake, and a test that wants another back end installs it before Init. The recording
 * is one shared object, so calls from two managers land in the same list, and many tests clear it
 * after their setup to look at one step. Handles tell objects apart: samples count up from 0x100,
 * channels from 0x200 and streams from 0x300.
 */
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/fake/recording_audio.h"

namespace {

using Calls = std::vector<std::string>;

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRecordingAudio();
    // The binding is global state, so one left by an earlier test is dropped before the fake goes
    // in.
    UnbindAudioLibrary();
    InstallAudioBackend(&RecordingAudioEntryPoints());
  }
  void TearDown() override {
    UnbindAudioLibrary();
    InstallAudioBackend(nullptr);
  }
  RecordingAudio& fake = TheRecordingAudio();
  // Three bytes are set and the other thirteen are zero; the size, 16, shows up in the recorded
  // load calls.
  const unsigned char data[16] = {1, 2, 3};
};

TEST_F(SoundManagerTest, InitStartsTheDeviceSavesTheVolumeAndSetsTheOwn) {
  SoundManager m;
  m.volume = 31;
  m.Init(nullptr);
  // GetVolume has to come before SetVolume: it reads the fake's 57 for Shutdown to restore, where
  // the reverse order would save the manager's own 31.
  EXPECT_EQ(fake.calls, (Calls{"Init(1,44100,4)", "Start()", "GetVolume()", "SetVolume(31)",
                               "Set3DFactors(-1,1,-1)", "Apply3D()"}));
  EXPECT_EQ(m.enabled, 1u);
  EXPECT_EQ(m.savedVolume, 57);
  EXPECT_EQ(m.volume, 31);
}

// One failing Init: the error code the fake reports and the enabled flag expected afterwards.
struct InitFailure {
  int code;
  DWORD enabledAfter;
};

class SoundManagerInitFailureTest : public SoundManagerTest,
                                    public ::testing::WithParamInterface<InitFailure> {};

// Code 21 (no 3D) leaves the manager enabled, so Shutdown runs in full; any other code silences it.
TEST_P(SoundManagerInitFailureTest, DecidesWhetherTheManagerStaysEnabled) {
  fake.initSucceeds = FALSE;
  fake.initError = GetParam().code;
  SoundManager m;
  m.Init(nullptr);
  EXPECT_EQ(fake.calls,
            (Calls{"Init(1,44100,4)", "ErrorGetCode()", "Set3DFactors(-1,1,-1)", "Apply3D()"}));
  EXPECT_EQ(m.enabled, GetParam().enabledAfter);

  fake.calls.clear();
  m.Shutdown();
  if (GetParam().enabledAfter) {
    // Start and GetVolume were never reached, so savedVolume still holds its default and Shutdown
    // sets 100. Nothing was loaded, so no sample or stream calls appear.
    EXPECT_EQ(fake.calls, (Calls{"SetVolume(100)", "Stop()", "Free()"}));
  } else {
    EXPECT_TRUE(fake.calls.empty());
  }
  EXPECT_EQ(m.enabled, 0u);
}

// 22 is the neighbour of the no-3D code 21, so a range test in place of an exact match would show.
// AUDIO_OK checks that a failed Init silences the manager even when no error is reported.
INSTANTIATE_TEST_SUITE_P(Codes, SoundManagerInitFailureTest,
                         ::testing::Values(InitFailure{AUDIO_ERROR_NO_3D, 1},
                                           InitFailure{AUDIO_ERROR_DEVICE, 0},
                                           InitFailure{AUDIO_ERROR_ALREADY, 0}, InitFailure{22, 0},
                                           InitFailure{AUDIO_OK, 0}));

TEST_F(SoundManagerTest, FailedLoadsStillTakeAnIndexAndStayInert) {
  SoundManager m;
  m.Init(nullptr);
  // These are load numbers counted from one, so sample load 2 is index 1 and stream creation 1 is
  // index 0.
  fake.failingSampleLoads = {2};
  fake.failingStreamCreates = {1};
  EXPECT_EQ(m.LoadSampleFromMemory(data, sizeof data, 0x30008), 0);
  EXPECT_EQ(m.LoadSampleFromMemory(data, sizeof data, 0x30008), 1);
  EXPECT_EQ(m.LoadSampleFromMemory(data, sizeof data, 0x30008), 2);
  EXPECT_EQ(m.LoadStreamFromMemory(data, sizeof data, 0), 0);
  EXPECT_EQ(m.LoadStreamFromMemory(data, sizeof data, 0), 1);
  // The failed load is recorded like the others, hence three identical calls.
  EXPECT_EQ(fake.CallsTo("SampleLoad"), Calls(3, "SampleLoad(1,0,16,1,0x30008)"));
  EXPECT_EQ(fake.CallsTo("StreamCreateFile"), Calls(2, "StreamCreateFile(1,0,16,0x0)"));

  const auto& samples = m.tables.samples;
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[1].sample, 0u);
  EXPECT_EQ(samples[1].loaded, 0);
  EXPECT_EQ(samples[0].loaded, 1);
  EXPECT_STREQ(samples[1].name, "Sample");
  EXPECT_STREQ(m.tables.streams[0].name, "Stream");
  EXPECT_EQ(m.tables.streams[0].loaded, 0);

  // Index 1 is inside the table but its handle is 0, so each operation must check the handle as
  // well as the range.
  fake.calls.clear();
  m.PlaySample(1, TRUE);
  m.SetSample3DAttributes(1, 15, 0, 360, 360, 0);
  m.SetSample3DPosition(1, Vec3(1, 2, 3), Vec3());
  m.PlayStream(0, TRUE);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_FALSE(m.ValidSample(1));
  EXPECT_TRUE(m.ValidSample(2));
}

TEST_F(SoundManagerTest, EachManagerAddressesItsOwnTables) {
  SoundManager first, second;
  first.Init(nullptr);
  second.Init(nullptr);
  fake.failingSampleLoads = {2};  // the second load of all: the second manager's first
  EXPECT_EQ(first.LoadSampleFromMemory(data, sizeof data, 0), 0);
  EXPECT_EQ(second.LoadSampleFromMemory(data, sizeof data, 0), 0);
  EXPECT_EQ(second.LoadStreamFromMemory(data, sizeof data, 0), 0);
  // Both managers hold a sample at index 0, yet only the second one's load failed; shared tables
  // would give both the same answer.
  EXPECT_TRUE(first.ValidSample(0));
  EXPECT_FALSE(second.ValidSample(0));
  EXPECT_FALSE(first.ValidStream(0));
  EXPECT_TRUE(second.ValidStream(0));
  EXPECT_EQ(first.tables.samples.size(), 1u);
  EXPECT_TRUE(first.tables.streams.empty());
}

TEST_F(SoundManagerTest, EveryOperationIgnoresAnIndexOutsideTheTables) {
  SoundManager m;
  m.Init(nullptr);
  m.LoadSampleFromMemory(data, sizeof data, 0);
  m.LoadStreamFromMemory(data, sizeof data, 0);
  fake.calls.clear();
  // With one entry in each table, 0 is the only index in range and 1 is the first one past the
  // end. The smallest int is written as a subtraction because 2147483648 does not fit an int, and
  // the list's elements must share one type.
  for (int index : {-1, 1, 2, 1000, -2147483647 - 1}) {
    m.PlaySample(index, TRUE);
    m.SetSample3DAttributes(index, 1, 2, 360, 360, 10);
    m.SetSample3DPosition(index, Vec3(1, 1, 1), Vec3());
    m.PlayStream(index, FALSE);
  }
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SoundManagerTest, PlaySampleTakesAChannelPlaysItAndSetsTheLoopFlag) {
  SoundManager m;
  m.Init(nullptr);
  int looped = m.LoadSampleFromMemory(data, sizeof data, 0);
  int once = m.LoadSampleFromMemory(data, sizeof data, 0);
  fake.calls.clear();
  m.PlaySample(looped, TRUE);
  m.PlaySample(once, FALSE);
  // A sample that has not played yet has channel 0, which is still asked about before a new
  // channel is taken. The flags are set after the play call in both cases, 4 to loop and 0 to play
  // once.
  EXPECT_EQ(fake.calls,
            (Calls{"ChannelIsActive(0x0)", "SampleGetChannel(0x100,0)", "ChannelPlay(0x200,1)",
                   "ChannelSetFlags(0x200,4)", "ChannelIsActive(0x0)", "SampleGetChannel(0x101,0)",
                   "ChannelPlay(0x201,1)", "ChannelSetFlags(0x201,0)"}));
  EXPECT_EQ(m.tables.samples[looped].channel, 0x200u);
}

class PlaySampleWhileSoundingTest : public SoundManagerTest,
                                    public ::testing::WithParamInterface<DWORD> {};

// Playing, stalled and paused channels are left alone; only a stopped one gets a new playback.
TEST_P(PlaySampleWhileSoundingTest, RestartsNothingThatIsStillSounding) {
  SoundManager m;
  m.Init(nullptr);
  int index = m.LoadSampleFromMemory(data, sizeof data, 0);
  m.PlaySample(index, TRUE);
  // Overrides what the fake reports for the channel the first PlaySample took.
  fake.channelState[0x200] = GetParam();
  fake.calls.clear();
  m.PlaySample(index, TRUE);
  if (GetParam() == AUDIO_ACTIVE_STOPPED) {
    // The stopped channel is not reused: the sample hands out a new one, 0x201, and that one is
    // played.
    EXPECT_EQ(fake.calls, (Calls{"ChannelIsActive(0x200)", "SampleGetChannel(0x100,0)",
                                 "ChannelPlay(0x201,1)", "ChannelSetFlags(0x201,4)"}));
  } else {
    EXPECT_EQ(fake.calls, (Calls{"ChannelIsActive(0x200)"}));
    EXPECT_EQ(m.tables.samples[index].channel, 0x200u);
  }
}

INSTANTIATE_TEST_SUITE_P(States, PlaySampleWhileSoundingTest,
                         ::testing::Values(AUDIO_ACTIVE_STOPPED, AUDIO_ACTIVE_PLAYING,
                                           AUDIO_ACTIVE_STALLED, AUDIO_ACTIVE_PAUSED));

TEST_F(SoundManagerTest, ThreeDCallsActOnTheLastChannelAndApplyAtOnce) {
  SoundManager m;
  m.Init(nullptr);
  int index = m.LoadSampleFromMemory(data, sizeof data, 0x30008);
  m.PlaySample(index, TRUE);
  fake.calls.clear();
  m.SetSample3DAttributes(index, 35.0f, 0.0f, 360, 360, 35);
  m.SetSample3DPosition(index, Vec3(1.5f, -2.0f, 10.0f), Vec3(0.25f, 0, 0));
  // The manager adds two arguments of its own: a 0 before the minimum distance 35, and a null
  // between position and velocity. Each setter is followed by its own Apply3D, so neither change
  // waits for a later call.
  EXPECT_EQ(fake.calls,
            (Calls{"ChannelSet3DAttributes(0x200,0,35,0,360,360,35)", "Apply3D()",
                   "ChannelSet3DPosition(0x200,(1.5,-2,10),null,(0.25,0,0))", "Apply3D()"}));
  const SampleRecord& r = m.tables.samples[index];
  EXPECT_FLOAT_EQ(r.position.z, 10.0f);
  EXPECT_FLOAT_EQ(r.velocity.x, 0.25f);
}

TEST_F(SoundManagerTest, PlayStreamRestartsAndSetsTheLoopFlag) {
  SoundManager m;
  m.Init(nullptr);
  int index = m.LoadStreamFromMemory(data, sizeof data, 0);
  fake.calls.clear();
  m.PlayStream(index, TRUE);
  m.PlayStream(index, FALSE);
  // The stream handle serves as its own channel, and no ChannelIsActive comes first, so unlike
  // PlaySample the second call restarts a stream that may still be playing.
  EXPECT_EQ(fake.calls, (Calls{"ChannelPlay(0x300,1)", "ChannelSetFlags(0x300,4)",
                               "ChannelPlay(0x300,1)", "ChannelSetFlags(0x300,0)"}));
}

TEST_F(SoundManagerTest, ShutdownRestoresTheVolumeFreesInTableOrderAndUnbinds) {
  SoundManager m;
  m.volume = 80;
  m.Init(nullptr);
  fake.failingSampleLoads = {2};
  m.LoadSampleFromMemory(data, sizeof data, 0);
  m.LoadSampleFromMemory(data, sizeof data, 0);  // fails: handle 0
  m.LoadSampleFromMemory(data, sizeof data, 0);
  m.LoadStreamFromMemory(data, sizeof data, 0);
  m.LoadStreamFromMemory(data, sizeof data, 0);
  fake.calls.clear();
  m.Shutdown();
  // The volume goes back to the 57 saved by Init, not the manager's 80. The failed load keeps its
  // place in the table, so it is stopped and freed with handle 0, while the third load got 0x101.
  // Stop and Free come last, once the handles are released.
  EXPECT_EQ(fake.calls,
            (Calls{"SetVolume(57)", "SampleStop(0x100)", "SampleFree(0x100)", "SampleStop(0x0)",
                   "SampleFree(0x0)", "SampleStop(0x101)", "SampleFree(0x101)", "StreamFree(0x300)",
                   "StreamFree(0x301)", "Stop()", "Free()"}));
  EXPECT_EQ(m.enabled, 0u);
  EXPECT_EQ(g_audioLibrary.module, nullptr);

  // Disabled now: nothing more reaches the library.
  fake.calls.clear();
  m.Shutdown();
  m.SetVolume(10);
  EXPECT_TRUE(fake.calls.empty());
  // The restore in Shutdown also replaced the field's 80 with 57, and SetVolume(10) on a disabled
  // manager left it alone.
  EXPECT_EQ(m.volume, 57);
}

// Without a back end nothing binds; the manager stays silent and never calls a null entry.
TEST_F(SoundManagerTest, WithNothingBoundEverythingIsSilent) {
  InstallAudioBackend(nullptr);
  SoundManager m;
  m.Init(nullptr);
  EXPECT_EQ(m.enabled, 0u);
  // Loads still return an index, so callers need no special case, but the entries behind them are
  // not valid.
  EXPECT_EQ(m.LoadSampleFromMemory(data, sizeof data, 0), 0);
  EXPECT_EQ(m.LoadStreamFromMemory(data, sizeof data, 0), 0);
  EXPECT_FALSE(m.ValidSample(0));
  EXPECT_FALSE(m.ValidStream(0));
  m.PlaySample(0, TRUE);
  m.Shutdown();
  EXPECT_TRUE(fake.calls.empty());
}

// A table with some entries missing: the bound ones are called, the missing ones skipped.
TEST_F(SoundManagerTest, SkipsEntriesThatCouldNotBeBound) {
  // A copy, so clearing entries here does not alter the table the other tests install.
  AudioEntryPoints partial = RecordingAudioEntryPoints();
  partial.GetVolume = nullptr;
  partial.ChannelIsActive = nullptr;
  partial.ChannelSetFlags = nullptr;
  partial.Apply3D = nullptr;
  InstallAudioBackend(&partial);
  SoundManager m;
  m.Init(nullptr);
  int index = m.LoadSampleFromMemory(data, sizeof data, 0);
  m.PlaySample(index, TRUE);
  m.SetSample3DPosition(index, Vec3(0, 0, 1), Vec3());
  // With no ChannelIsActive to ask, the sample counts as not playing and the playback goes ahead.
  EXPECT_EQ(fake.calls,
            (Calls{"Init(1,44100,4)", "Start()", "SetVolume(100)", "Set3DFactors(-1,1,-1)",
                   "SampleLoad(1,0,16,1,0x0)", "SampleGetChannel(0x100,0)", "ChannelPlay(0x200,1)",
                   "ChannelSet3DPosition(0x200,(0,0,1),null,(0,0,0))"}));
  // GetVolume was skipped, so the default stays as the volume to restore.
  EXPECT_EQ(m.savedVolume, 100);
}

}  // namespace
