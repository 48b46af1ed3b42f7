// The OpenAL back end, mixed for real through OpenAL's loopback device.
#include "platform/audio/openal/openal_audio.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace {

using audio_fixtures::Decibels;
using audio_fixtures::Levels;
using audio_fixtures::RmsOf;

constexpr int kRate = 44100;
// Longer than a source's glide after a jump: what is measured after it is the new place alone.
constexpr double kGlideDone = 0.9;

class OpenAlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOpenAlLoopback(true);
    ASSERT_TRUE(al.Init(1, kRate, AUDIO_DEVICE_3D, nullptr, nullptr))
        << "error " << al.ErrorGetCode();
    ASSERT_TRUE(al.Start());
  }
  void TearDown() override {
    al.Free();
    SetOpenAlLoopback(false);
  }
  std::vector<std::int16_t> Render(double seconds) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kRate) * 2);
    EXPECT_TRUE(RenderLoopbackAudio(out.data(), static_cast<int>(out.size() / 2)));
    return out;
  }
  double Level(double seconds) {
    Levels l = RmsOf(Render(seconds));
    return (l.left + l.right) / 2;
  }
  // A 3D tone sample playing on a looping channel.
  DWORD Play3DTone(double hz = 440.0) {
    tone = audio_fixtures::ToneWave(hz, 1.0);
    DWORD sample =
        al.SampleLoad(TRUE, tone.data(), 0, static_cast<DWORD>(tone.size()), 1, AUDIO_SAMPLE_3D);
    EXPECT_NE(sample, 0u);
    DWORD channel = al.SampleGetChannel(sample, FALSE);
    EXPECT_NE(channel, 0u);
    EXPECT_TRUE(al.ChannelPlay(channel, TRUE));
    EXPECT_TRUE(al.ChannelSetFlags(channel, AUDIO_SAMPLE_LOOP));
    return channel;
  }
  void Place(DWORD channel, float x, float y, float z) {
    AudioVector p{x, y, z};
    ASSERT_TRUE(al.ChannelSet3DPosition(channel, &p, nullptr, nullptr));
    al.Apply3D();
  }

  const AudioEntryPoints& al = OpenAlAudioEntryPoints();
  std::vector<unsigned char> tone;
};

TEST_F(OpenAlAudioTest, SilentUntilASampleIsPlayedThenAudible) {
  EXPECT_LT(Level(0.1), 1e-4);
  Play3DTone();
  EXPECT_GT(Level(0.2), 0.05);
}

TEST_F(OpenAlAudioTest, PositionsAreLeftHandedWithZAhead) {
  DWORD channel = Play3DTone();
  struct Case {
    AudioVector listener;
    float al[3];
  };
  for (const Case& c : {Case{{0, 0, 10}, {0, 0, -10}}, Case{{3, -2, -7}, {3, -2, 7}}}) {
    Place(channel, c.listener.x, c.listener.y, c.listener.z);
    Render(kGlideDone);
    OpenAlSourceState s{};
    ASSERT_TRUE(QueryOpenAlSource(channel, &s));
    EXPECT_FLOAT_EQ(s.position[0], c.al[0]);
    EXPECT_FLOAT_EQ(s.position[1], c.al[1]);
    EXPECT_FLOAT_EQ(s.position[2], c.al[2]);
  }
}

TEST_F(OpenAlAudioTest, ASoundAheadIsCentredAndOneOnTheRightIsLouderThere) {
  DWORD channel = Play3DTone();
  Place(channel, 0, 0, 10);
  Render(0.05);  // let the panning settle
  Levels ahead = RmsOf(Render(0.5));
  EXPECT_NEAR(ahead.left / ahead.right, 1.0, 0.02);
  Place(channel, 10, 0, 0);
  Render(kGlideDone);
  Levels right = RmsOf(Render(0.5));
  EXPECT_GT(right.right, 2.0 * right.left);
}

TEST_F(OpenAlAudioTest, LoudnessFallsInverselyWithDistanceBeyondTheMinimum) {
  DWORD channel = Play3DTone();
  ASSERT_TRUE(al.ChannelSet3DAttributes(channel, AUDIO_3DMODE_NORMAL, 5.0f, 0.0f, 360, 360, 100));
  double level[4];
  const float distances[4] = {2.5f, 5.0f, 10.0f, 20.0f};
  for (int i = 0; i < 4; ++i) {
    Place(channel, 0, 0, distances[i]);
    Render(kGlideDone);
    level[i] = Level(0.5);
  }
  EXPECT_NEAR(level[0] / level[1], 1.0, 0.03);  // inside the minimum distance: full level
  EXPECT_NEAR(level[2] / level[1], 0.5, 0.05);
  EXPECT_NEAR(level[3] / level[1], 0.25, 0.04);
}

// A 22050 Hz sample played at 44100 Hz: a 4 kHz tone must not come with an image of itself at
// 18.05 kHz (what a plain linear resampler leaves at about -30 dB).
TEST_F(OpenAlAudioTest, UpsampledEffectsCarryNoImageAboveTheirBand) {
  DWORD channel = Play3DTone(4000.0);
  Place(channel, 0, 0, 1);
  Render(0.05);
  std::vector<std::int16_t> mix = Render(0.5);
  double tone = audio_fixtures::PowerAt(mix, 4000.0, kRate);
  double image = audio_fixtures::PowerAt(mix, 22050.0 - 4000.0, kRate);
  EXPECT_LT(10.0 * std::log10(image / tone), -50.0)
      << "image " << 10.0 * std::log10(image / tone) << " dB";
}

TEST_F(OpenAlAudioTest, ThreeDChangesWaitForApply3D) {
  DWORD channel = Play3DTone();
  AudioVector p{4, 0, 0};
  ASSERT_TRUE(al.ChannelSet3DPosition(channel, &p, nullptr, nullptr));
  OpenAlSourceState s{};
  ASSERT_TRUE(QueryOpenAlSource(channel, &s));
  EXPECT_FLOAT_EQ(s.position[0], 0.0f);
  al.Apply3D();
  ASSERT_TRUE(QueryOpenAlSource(channel, &s));
  EXPECT_FLOAT_EQ(s.position[0], 4.0f);
}

// A cut to another shot moves every source at once. The level and the place a source is heard
// at then glide over 0.85 s. Each channel's RMS in 10 ms windows: no window
// differs from the one before by more than a small part of the whole change, the change is still
// under way 100 ms after the jump, and it ends where the new place alone sounds. (Amplitudes, not
// decibels: a channel a pan leaves silent falls without limit in decibels.)
struct Jump {
  const char* what;
  AudioVector from, to;
};

class OpenAlJumpTest : public OpenAlAudioTest, public ::testing::WithParamInterface<Jump> {};

TEST_P(OpenAlJumpTest, LevelsGlideInsteadOfStepping) {
  const Jump& jump = GetParam();
  DWORD channel = Play3DTone(1000.0);  // whole periods in every 10 ms window
  ASSERT_TRUE(al.ChannelSet3DAttributes(channel, AUDIO_3DMODE_NORMAL, 2.0f, 0.0f, 360, 360, 100));
  Place(channel, jump.to.x, jump.to.y, jump.to.z);
  Render(0.05);
  const Levels target = RmsOf(Render(0.2));
  Place(channel, jump.from.x, jump.from.y, jump.from.z);
  Render(kGlideDone);
  const Levels start = RmsOf(Render(0.2));

  Place(channel, jump.to.x, jump.to.y, jump.to.z);
  const std::vector<std::int16_t> mix = Render(kGlideDone);
  const std::size_t window = kRate / 100;
  struct Side {
    const char* name;
    double Levels::*channel;
  };
  for (const Side side : {Side{"left", &Levels::left}, Side{"right", &Levels::right}}) {
    SCOPED_TRACE(std::string(jump.what) + ", " + side.name);
    const double from = start.*side.channel, to = target.*side.channel;
    const double change = std::fabs(to - from);
    ASSERT_GT(change, 0.3 * std::max(from, to)) << "the case must move the level";
    double previous = from, largestStep = 0;
    std::vector<double> levels;
    for (std::size_t first = 0; first + window <= mix.size() / 2; first += window) {
      double now = RmsOf(mix, first, window).*side.channel;
      largestStep = std::max(largestStep, std::fabs(now - previous));
      levels.push_back(now);
      previous = now;
    }
    EXPECT_LT(largestStep, 0.15 * change)
        << "a step of " << 100 * largestStep / change << "% of the change";
    EXPECT_GT(std::fabs(levels[9] - to), 0.25 * change) << "still on the way at 100 ms";
    EXPECT_LT(std::fabs(levels.back() - to), 0.05 * std::max(from, to)) << "arrived";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, OpenAlJumpTest,
    ::testing::Values(Jump{"far to near, to the right", {-20, 0, 40}, {6, 0, 3}},
                      Jump{"near to far", {0, 0, 2}, {0, 0, 30}},
                      Jump{"from the left to the right", {-8, 0, 0}, {8, 0, 0}}),
    [](const ::testing::TestParamInfo<Jump>& i) {
      return std::string("Case") + std::to_string(i.index);
    });

// A cut moves a loud source from the left across to the right while a quieter one stays ahead,
// a little to the left: the left channel of the mix falls to the quiet source's level and the
// right one rises from it. Moving evenly along its path, the loud source leaves the left channel
// slowly and then all at once as it turns past the front; the cut's glides are paced by the mix
// instead, so each channel changes evenly in decibels from one 100 ms window to the next.
TEST_F(OpenAlAudioTest, ChannelsACutEmptiesAndFillsChangeEvenlyInDecibels) {
  std::vector<unsigned char> quiet = audio_fixtures::ToneWave(700.0, 1.0, 22050, 0.5);
  DWORD leaving = Play3DTone(1000.0);
  DWORD staying = al.SampleGetChannel(
      al.SampleLoad(TRUE, quiet.data(), 0, static_cast<DWORD>(quiet.size()), 1, AUDIO_SAMPLE_3D),
      FALSE);
  ASSERT_TRUE(al.ChannelPlay(staying, TRUE));
  ASSERT_TRUE(al.ChannelSetFlags(staying, AUDIO_SAMPLE_LOOP));
  for (DWORD channel : {leaving, staying}) {
    ASSERT_TRUE(al.ChannelSet3DAttributes(channel, AUDIO_3DMODE_NORMAL, 2.0f, 0.0f, 360, 360, 100));
  }
  Place(staying, -8, 0, 30);
  Place(leaving, -4, 0, 3);
  Render(kGlideDone);
  const Levels start = RmsOf(Render(0.1));
  Place(leaving, 6, 0, -2);
  const std::vector<std::int16_t> mix = Render(kGlideDone + 0.2);
  const Levels end = RmsOf(mix, mix.size() / 2 - kRate / 10);
  const std::size_t window = kRate / 10, hop = kRate / 100;
  struct Side {
    const char* name;
    double Levels::*channel;
  };
  for (const Side side : {Side{"left", &Levels::left}, Side{"right", &Levels::right}}) {
    SCOPED_TRACE(side.name);
    const double change = std::fabs(Decibels(end.*side.channel) - Decibels(start.*side.channel));
    ASSERT_GT(change, 10.0) << "the case must move the channel";
    double largest = 0;
    for (std::size_t first = 0; first + 2 * window <= mix.size() / 2; first += hop) {
      const double now = Decibels(RmsOf(mix, first, window).*side.channel);
      const double next = Decibels(RmsOf(mix, first + window, window).*side.channel);
      largest = std::max(largest, std::fabs(next - now));
    }
    // Spread evenly over the glide a window would change by change / 8.5; turning past the front,
    // the source fills the right channel before it empties the left, so each has about half of
    // it. Moving evenly along the path gave 0.31 and 0.37 of the change here.
    EXPECT_LT(largest, 0.25 * change)
        << "a step of " << largest << " dB in a change of " << change << " dB";
  }
}

// The camera's own flight moves sources a little every frame: such moves are heard at once.
TEST_F(OpenAlAudioTest, ASmallMoveIsFollowedAtOnce) {
  DWORD channel = Play3DTone();
  Place(channel, 0, 0, 10);
  Place(channel, 0.2f, 0, 10.3f);
  OpenAlSourceState s{};
  ASSERT_TRUE(QueryOpenAlSource(channel, &s));
  EXPECT_FLOAT_EQ(s.position[0], 0.2f);
  EXPECT_FLOAT_EQ(s.position[2], -10.3f);
}

// A channel handed out for a new playback starts where it is first placed, however far that is
// from where its last playback was heard.
TEST_F(OpenAlAudioTest, ANewPlaybackStartsAtItsFirstPlace) {
  tone = audio_fixtures::ToneWave(440, 0.05);
  DWORD sample =
      al.SampleLoad(TRUE, tone.data(), 0, static_cast<DWORD>(tone.size()), 1, AUDIO_SAMPLE_3D);
  DWORD first = al.SampleGetChannel(sample, FALSE);
  ASSERT_TRUE(al.ChannelPlay(first, TRUE));
  Place(first, 0, 0, 10);
  Render(0.2);
  ASSERT_EQ(al.ChannelIsActive(first), AUDIO_ACTIVE_STOPPED);
  DWORD again = al.SampleGetChannel(sample, FALSE);
  ASSERT_EQ(again, first);  // the same channel, handed out again
  ASSERT_TRUE(al.ChannelPlay(again, TRUE));
  Place(again, -30, 0, 5);
  OpenAlSourceState s{};
  ASSERT_TRUE(QueryOpenAlSource(again, &s));
  EXPECT_FLOAT_EQ(s.position[0], -30.0f);
  EXPECT_FLOAT_EQ(s.position[2], -5.0f);
}

// Bytes the process has allocated, mapped blocks included (the sanitizers' allocator keeps its
// own count, which the C library's does not see).
#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer runtime's
#endif
std::size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// The same sound loaded again (the scene loads one recording for three birds) shares the first
// load's buffer instead of holding a copy of its own; a different sound gets its own, and freeing
// one of the sharers leaves the other playing.
TEST_F(OpenAlAudioTest, ASoundLoadedAgainSharesItsBuffer) {
  tone = audio_fixtures::ToneWave(440, 4.0);  // about 350 KB of samples
  const DWORD bytes = static_cast<DWORD>(tone.size());
  std::size_t before = AllocatedBytes();
  const DWORD first = al.SampleLoad(TRUE, tone.data(), 0, bytes, 1, AUDIO_SAMPLE_3D);
  const std::size_t firstCost = AllocatedBytes() - before;
  ASSERT_NE(first, 0u);
  ASSERT_GT(firstCost, tone.size() / 2) << "the library's buffer should show in the heap";
  before = AllocatedBytes();
  const DWORD again = al.SampleLoad(TRUE, tone.data(), 0, bytes, 1, AUDIO_SAMPLE_3D);
  ASSERT_NE(again, 0u);
  EXPECT_LT(AllocatedBytes() - before, firstCost / 4) << "a second copy of the same sound";
  std::vector<unsigned char> other = audio_fixtures::ToneWave(660, 4.0);
  before = AllocatedBytes();
  const DWORD different =
      al.SampleLoad(TRUE, other.data(), 0, static_cast<DWORD>(other.size()), 1, AUDIO_SAMPLE_3D);
  ASSERT_NE(different, 0u);
  EXPECT_GT(AllocatedBytes() - before, firstCost / 2) << "a different sound needs its own buffer";

  const DWORD channel = al.SampleGetChannel(again, FALSE);
  ASSERT_TRUE(al.ChannelPlay(channel, TRUE));
  ASSERT_TRUE(al.SampleFree(first));
  EXPECT_GT(Level(0.2), 0.05) << "the sharer still plays after the first load is freed";
  EXPECT_TRUE(al.SampleFree(again));
  EXPECT_TRUE(al.SampleFree(different));
}

// Channels looping one sound (the scene loads one recording for three birds) each play their own
// part of it, not the same part in unison, which is heard as one sound echoed. The sound is a
// staircase of tones, 40 ms a step, so the tones a 40 ms window of the mix holds tell where in the
// sound each playback is: one playback shows as one step or two neighbours, playbacks far apart
// as groups of steps with silent steps between. A playback that does not loop starts at the
// beginning of its sound, as every one did before.
struct Sharers {
  const char* what;
  int playbacks;
  bool laterOnesLoop;
  int groups;  // of neighbouring steps heard in every window
};

class OpenAlSharersTest : public OpenAlAudioTest, public ::testing::WithParamInterface<Sharers> {};

TEST_P(OpenAlSharersTest, PlaybacksLoopingOneSoundAreFarApartInIt) {
  const Sharers& c = GetParam();
  constexpr int kSteps = 25, kSoundRate = 22050, kStepFrames = kSoundRate / kSteps;
  auto stepHz = [](int k) { return 500.0 + 100.0 * k; };  // whole periods in every 40 ms
  std::vector<std::int16_t> staircase;
  for (int k = 0; k < kSteps; ++k) {
    std::vector<std::int16_t> step = audio_fixtures::Tone(stepHz(k), 1.0 / kSteps, kSoundRate, 0.2);
    step.resize(kStepFrames);
    staircase.insert(staircase.end(), step.begin(), step.end());
  }
  tone = audio_fixtures::WaveImage(staircase, 1, kSoundRate);
  for (int i = 0; i < c.playbacks; ++i) {
    // Loaded again for each, as the scene does: the loads share one buffer.
    DWORD sample = al.SampleLoad(TRUE, tone.data(), 0, static_cast<DWORD>(tone.size()), 1, 0);
    DWORD channel = al.SampleGetChannel(sample, FALSE);
    ASSERT_TRUE(al.ChannelPlay(channel, TRUE));
    ASSERT_TRUE(al.ChannelSetFlags(channel, i == 0 || c.laterOnesLoop ? AUDIO_SAMPLE_LOOP : 0));
  }
  al.Apply3D();
  const std::size_t window = kRate / kSteps;
  // Past the end of the sound, so that a loop's return to its start is looked at too.
  const std::vector<std::int16_t> mix = Render(1.2);
  for (std::size_t first = 0; first + window <= mix.size() / 2; first += window) {
    std::vector<std::int16_t> part(mix.begin() + 2 * first, mix.begin() + 2 * (first + window));
    double power[kSteps], most = 0;
    for (int k = 0; k < kSteps; ++k)
      most = std::max(most, power[k] = audio_fixtures::PowerAt(part, stepHz(k), kRate));
    std::string heard;
    for (int k = 0; k < kSteps; ++k) heard += power[k] > 0.1 * most ? 'x' : '.';
    // Groups round the circle: a step heard whose predecessor (the last step before the first) is
    // not.
    int groups = 0;
    for (int k = 0; k < kSteps; ++k)
      groups += heard[k] == 'x' && heard[(k + kSteps - 1) % kSteps] == '.';
    EXPECT_EQ(groups, c.groups) << c.what << ", window at " << first << ": steps heard " << heard;
  }
}

INSTANTIATE_TEST_SUITE_P(Playbacks, OpenAlSharersTest,
                         ::testing::Values(Sharers{"two looping", 2, true, 2},
                                           Sharers{"three looping", 3, true, 3},
                                           Sharers{"one looping, one once", 2, false, 1}),
                         [](const ::testing::TestParamInfo<Sharers>& i) {
                           return std::string("Case") + std::to_string(i.index);
                         });

TEST_F(OpenAlAudioTest, ASampleWithoutTheLoopFlagEndsAndOneWithItGoesOn) {
  tone = audio_fixtures::ToneWave(440, 0.1);
  DWORD sample = al.SampleLoad(TRUE, tone.data(), 0, static_cast<DWORD>(tone.size()), 2, 0);
  DWORD once = al.SampleGetChannel(sample, FALSE);
  DWORD looped = al.SampleGetChannel(sample, FALSE);
  ASSERT_NE(once, looped);
  al.ChannelPlay(once, TRUE);
  al.ChannelPlay(looped, TRUE);
  al.ChannelSetFlags(looped, AUDIO_SAMPLE_LOOP);
  EXPECT_EQ(al.ChannelIsActive(once), AUDIO_ACTIVE_PLAYING);
  Render(0.3);
  EXPECT_EQ(al.ChannelIsActive(once), AUDIO_ACTIVE_STOPPED);
  EXPECT_EQ(al.ChannelIsActive(looped), AUDIO_ACTIVE_PLAYING);
  EXPECT_GT(Level(0.2), 0.05);
}

TEST_F(OpenAlAudioTest, ABusySampleFailsOrIsTakenOverByItsOverrideMode) {
  tone = audio_fixtures::ToneWave(440, 1.0);
  const DWORD size = static_cast<DWORD>(tone.size());
  DWORD plain = al.SampleLoad(TRUE, tone.data(), 0, size, 1, AUDIO_SAMPLE_3D);
  DWORD first = al.SampleGetChannel(plain, FALSE);
  al.ChannelPlay(first, TRUE);
  EXPECT_EQ(al.SampleGetChannel(plain, FALSE), 0u);
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_NO_CHANNEL);

  DWORD overriding =
      al.SampleLoad(TRUE, tone.data(), 0, size, 1, AUDIO_SAMPLE_3D | AUDIO_SAMPLE_OVERRIDE);
  DWORD channel = al.SampleGetChannel(overriding, FALSE);
  al.ChannelPlay(channel, TRUE);
  EXPECT_EQ(al.SampleGetChannel(overriding, FALSE), channel);
  EXPECT_EQ(al.SampleGetChannel(overriding, TRUE), 0u);  // only a new one was wanted
}

TEST_F(OpenAlAudioTest, RefusesBadDataAndDeadHandles) {
  std::vector<unsigned char> junk(100, 0x42);
  EXPECT_EQ(al.SampleLoad(TRUE, junk.data(), 0, 100, 1, 0), 0u);
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_FORMAT);
  EXPECT_EQ(al.StreamCreateFile(TRUE, junk.data(), 0, 100, 0), 0u);
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_FORMAT);
  // 3D needs mono data.
  std::vector<unsigned char> stereo =
      audio_fixtures::WaveImage(audio_fixtures::Tone(440, 0.1, 22050), 2, 22050);
  EXPECT_EQ(
      al.SampleLoad(TRUE, stereo.data(), 0, static_cast<DWORD>(stereo.size()), 1, AUDIO_SAMPLE_3D),
      0u);

  tone = audio_fixtures::ToneWave(440, 0.1);
  DWORD sample = al.SampleLoad(TRUE, tone.data(), 0, static_cast<DWORD>(tone.size()), 1, 0);
  DWORD channel = al.SampleGetChannel(sample, FALSE);
  // Not a 3D sample: no position.
  AudioVector p{1, 2, 3};
  EXPECT_FALSE(al.ChannelSet3DPosition(channel, &p, nullptr, nullptr));
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_NO_3D);
  EXPECT_TRUE(al.SampleFree(sample));
  for (DWORD dead : {sample, channel, DWORD{0}, DWORD{0x7FFFFFFF}}) {
    EXPECT_FALSE(al.ChannelPlay(dead, TRUE)) << std::hex << dead;
    EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_HANDLE);
  }
  EXPECT_FALSE(al.SampleFree(sample));
  EXPECT_EQ(al.SampleGetChannel(sample, FALSE), 0u);
  EXPECT_FALSE(al.SetVolume(101));
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_ARGUMENT);
  EXPECT_FALSE(al.Init(1, kRate, 0, nullptr, nullptr));
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_ALREADY);
}

TEST_F(OpenAlAudioTest, MasterVolumeScalesTheMix) {
  DWORD channel = Play3DTone();
  Place(channel, 0, 0, 1);
  Render(0.05);
  double full = Level(0.3);
  ASSERT_TRUE(al.SetVolume(50));
  EXPECT_EQ(al.GetVolume(), 50);
  Render(0.05);
  EXPECT_NEAR(Level(0.3) / full, 0.5, 0.03);
}

TEST_F(OpenAlAudioTest, StopPausesEverythingAndStartResumes) {
  DWORD channel = Play3DTone();
  auto ogg = audio_fixtures::ToneOgg(441, 0.5);
  DWORD stream = al.StreamCreateFile(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 0);
  al.ChannelPlay(stream, TRUE);
  al.ChannelSetFlags(stream, AUDIO_SAMPLE_LOOP);
  ASSERT_TRUE(al.Stop());
  EXPECT_EQ(al.ChannelIsActive(channel), AUDIO_ACTIVE_PAUSED);
  EXPECT_EQ(al.ChannelIsActive(stream), AUDIO_ACTIVE_PAUSED);
  EXPECT_LT(Level(0.2), 1e-4);
  ASSERT_TRUE(al.Start());
  EXPECT_EQ(al.ChannelIsActive(channel), AUDIO_ACTIVE_PLAYING);
  EXPECT_EQ(al.ChannelIsActive(stream), AUDIO_ACTIVE_PLAYING);
  EXPECT_GT(Level(0.2), 0.05);
}

// A looped stream, longer and shorter than one of the back end's buffers: every 10 ms slice over
// several trips round it stays at the tone's level, so neither the refills nor the loop point
// leave a gap.
class OpenAlLoopingStreamTest : public OpenAlAudioTest,
                                public ::testing::WithParamInterface<double> {};

TEST_P(OpenAlLoopingStreamTest, PlaysOnWithoutAGap) {
  auto ogg = audio_fixtures::ToneOgg(500, GetParam());  // whole periods of the tone
  DWORD stream = al.StreamCreateFile(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(al.ChannelPlay(stream, TRUE));
  ASSERT_TRUE(al.ChannelSetFlags(stream, AUDIO_SAMPLE_LOOP));
  std::vector<std::int16_t> mix = Render(1.6);
  const std::size_t slice = kRate / 100;
  double expected = 0.5 / std::sqrt(2.0);
  for (std::size_t first = slice; first + slice <= mix.size() / 2; first += slice) {
    Levels l = RmsOf(mix, first, slice);
    ASSERT_NEAR(l.left, expected, 0.08 * expected) << "slice at " << first;
  }
  EXPECT_EQ(al.ChannelIsActive(stream), AUDIO_ACTIVE_PLAYING);
}

INSTANTIATE_TEST_SUITE_P(Lengths, OpenAlLoopingStreamTest, ::testing::Values(0.3, 0.05));

TEST_F(OpenAlAudioTest, AStreamWithoutTheLoopFlagEndsAndCanBeRestarted) {
  auto ogg = audio_fixtures::ToneOgg(500, 0.3);
  DWORD stream = al.StreamCreateFile(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 0);
  al.ChannelPlay(stream, TRUE);
  Render(0.6);
  EXPECT_EQ(al.ChannelIsActive(stream), AUDIO_ACTIVE_STOPPED);
  EXPECT_LT(Level(0.1), 1e-4);
  al.ChannelPlay(stream, TRUE);
  EXPECT_GT(Level(0.2), 0.2);
  EXPECT_TRUE(al.StreamFree(stream));
  EXPECT_EQ(al.ChannelIsActive(stream), AUDIO_ACTIVE_STOPPED);
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_HANDLE);
}

TEST(OpenAlAudioLifetimeTest, EverythingFailsBeforeInitAndInitWorksAgainAfterFree) {
  const AudioEntryPoints& al = OpenAlAudioEntryPoints();
  SetOpenAlLoopback(true);
  EXPECT_FALSE(al.Start());
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_NOT_INIT);
  EXPECT_EQ(al.GetVolume(), -1);
  std::vector<unsigned char> tone = audio_fixtures::ToneWave(440, 0.1);
  EXPECT_EQ(al.SampleLoad(TRUE, tone.data(), 0, static_cast<DWORD>(tone.size()), 1, 0), 0u);
  EXPECT_FALSE(al.Free());
  EXPECT_FALSE(al.Init(7, kRate, 0, nullptr, nullptr));
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_DEVICE);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(al.Init(1, kRate, AUDIO_DEVICE_3D, nullptr, nullptr));
    EXPECT_TRUE(OpenAlLoopbackActive());
    EXPECT_NE(al.SampleLoad(TRUE, tone.data(), 0, static_cast<DWORD>(tone.size()), 1, 0), 0u);
    EXPECT_TRUE(al.Free());
  }
  EXPECT_FALSE(OpenAlLoopbackActive());
  SetOpenAlLoopback(false);
}

}  // namespace
