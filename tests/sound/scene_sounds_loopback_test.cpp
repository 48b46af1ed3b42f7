// The scene's real sounds (the generated resources embedded in the program), mixed by the
// OpenAL back end through its loopback device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../platform/audio/audio_fixtures.h"
#include "math/view_matrix.h"
#include "platform/audio/openal/openal_audio.h"
#include "platform/os/embedded_resources.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "shell/saver_settings.h"
#include "sound/scene_sounds.h"

namespace {

using audio_fixtures::Decibels;
using audio_fixtures::Levels;
using audio_fixtures::RmsOf;

constexpr int kRate = 44100;

class SceneSoundsLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake host serves only what it is given, so the embedded sounds are copied into its table
    // first; other resource types are left out.
    std::size_t count = 0;
    const EmbeddedResource* table = EmbeddedResourceTable(&count);
    int found = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (std::strcmp(table[i].type, "SOUND") == 0 || std::strcmp(table[i].type, "WAVE") == 0) {
        host.AddResource(table[i].type, table[i].id, table[i].data, table[i].size);
        ++found;
      }
    }
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(found, 5) << "the build embeds SOUND 468, 486 and WAVE 482-484";
    SetOsHost(&host);
    // Chosen before any test calls Init, so that the sound system starts on the loopback device.
    SetOpenAlLoopback(true);
    InstallAudioBackend(&OpenAlAudioEntryPoints());
  }
  void TearDown() override {
    // Comes first, because freeing the sounds still calls through the back end that the next lines
    // remove.
    sounds.Free();
    SetOpenAlLoopback(false);
    InstallAudioBackend(nullptr);
    SetOsHost(nullptr);
  }
  SceneSoundSettings Settings(BOOL music, BOOL sfx, int volume) {
    SceneSoundSettings s;
    s.MusicVolume = kDefaultSettings.MusicVolume;
    s.Music = music;
    s.SFX = sfx;
    s.MusicVolume = volume;
    return s;
  }
  // Rendering is what moves the loopback's time on, so each call continues where the last one
  // stopped. The buffer holds two samples per frame, and the renderer is given frames: 8 seconds
  // make 705600 samples, or 352800 frames.
  std::vector<std::int16_t> Render(double seconds) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kRate) * 2);
    EXPECT_TRUE(RenderLoopbackAudio(out.data(), static_cast<int>(out.size() / 2)));
    return out;
  }
  // The camera `distance` units west of a point, looking east at it.
  static Mat4 ViewOf(const Vec3& target, float distance) {
    // The distance must be above zero, or eye and target coincide and give no direction to look
    // in.
    Mat4 view;
    EXPECT_EQ(ViewMatrixLookAt(view, Vec3(target.x - distance, target.y, target.z), target,
                               Vec3(0, 1, 0)),
              S_OK);
    return view;
  }
  // Goes from the effect's slot to its index in the sample table, then to the channel playing it.
  // The slot must hold a loaded sample, since a skipped one holds -1.
  DWORD ChannelOfEffect(int slot) {
    return sounds.manager.tables.samples[sounds.effects[slot]].channel;
  }

  FakeOsHost host;
  CSceneSounds sounds;
};

TEST_F(SceneSoundsLoopbackTest, TheMusicIsAudibleAtTheDefaultVolume) {
  sounds.Init(Settings(TRUE, FALSE, kDefaultSettings.MusicVolume), nullptr, nullptr);
  ASSERT_TRUE(sounds.manager.ValidStream(sounds.firstStream));
  ASSERT_TRUE(sounds.manager.ValidStream(sounds.secondStream));
  Render(1.0);  // past the pads' attack
  Levels music = RmsOf(Render(8.0));
  std::printf("music at volume %d: left %.1f dBFS, right %.1f dBFS\n", kDefaultSettings.MusicVolume,
              Decibels(music.left), Decibels(music.right));
  RecordProperty("music_left_dbfs", static_cast<int>(Decibels(music.left)));
  // Two -18 dBFS pieces under a master gain of 0.31 (about -10 dB).
  EXPECT_GT(Decibels(music.left), -40.0);
  EXPECT_GT(Decibels(music.right), -40.0);
  // Each piece comes out near -28 dBFS, and two unrelated signals of equal level add about 3 dB,
  // so the expected level of about -25 lies well inside both bounds.
  EXPECT_LT(Decibels(music.left), -15.0);
}

TEST_F(SceneSoundsLoopbackTest, AnEffectStraightAheadAtTenSitsAtZeroZeroTenInTheListenersFrame) {
  sounds.Init(Settings(FALSE, TRUE, 100), nullptr, nullptr);
  // Checked before any lookup, as ChannelOfEffect indexes the table with these values.
  for (int slot = 0; slot < kSceneEffectCount; ++slot)
    ASSERT_TRUE(sounds.manager.ValidSample(sounds.effects[slot]));
  sounds.Place(ViewOf(kSceneEffects[3].position, 10.0f));
  OpenAlSourceState s{};
  ASSERT_TRUE(QueryOpenAlSource(ChannelOfEffect(3), &s));
  // OpenAL looks down -z: straight ahead at 10 is (0, 0, -10) there.
  EXPECT_NEAR(s.position[0], 0.0f, 1e-4f);
  EXPECT_NEAR(s.position[1], 0.0f, 1e-4f);
  EXPECT_NEAR(s.position[2], -10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(s.referenceDistance, 35.0f);
  EXPECT_TRUE(s.looping);
}

TEST_F(SceneSoundsLoopbackTest, TheWaterfallFadesAsTheCameraMovesAwayAndStaysCentred) {
  sounds.Init(Settings(FALSE, TRUE, 100), nullptr, nullptr);
  // Leave the waterfall alone in the mix.
  const AudioEntryPoints& al = OpenAlAudioEntryPoints();
  // The second stream plays even with music off, so it has to be silenced along with the other
  // five effects.
  al.StreamFree(sounds.manager.tables.streams[sounds.secondStream].stream);
  for (int slot : {0, 1, 2, 4, 5})
    al.SampleStop(sounds.manager.tables.samples[sounds.effects[slot]].sample);
  // Guards against having stopped the wrong slot, which would leave only silence to measure.
  ASSERT_EQ(al.ChannelIsActive(ChannelOfEffect(3)), AUDIO_ACTIVE_PLAYING);

  // Starts at the effect's minimum distance and doubles twice, which the ratios below rely on.
  const float distances[] = {35.0f, 70.0f, 140.0f};
  double level[3];
  for (int i = 0; i < 3; ++i) {
    sounds.Place(ViewOf(kSceneEffects[3].position, distances[i]));
    Render(0.9);                     // past the glide from the last place
    Levels l = RmsOf(Render(16.0));  // one whole trip round the loop
    EXPECT_NEAR(l.left / l.right, 1.0, 0.02) << "straight ahead is centred";
    level[i] = (l.left + l.right) / 2;
    std::printf("waterfall at %.0f: %.1f dBFS\n", distances[i], Decibels(level[i]));
  }
  // The ratios mean something only if the nearest level is well above silence.
  EXPECT_GT(level[0], 0.01);
  // Beyond its minimum distance of 35 the level halves with every doubling of the distance.
  EXPECT_NEAR(level[1] / level[0], 0.5, 0.05);
  // Two doublings: 35 / 140 = 0.25.
  EXPECT_NEAR(level[2] / level[0], 0.25, 0.04);
}

TEST_F(SceneSoundsLoopbackTest, EveryEffectLoopsOnAndTheMixStaysAudiblePastTheSecondPiecesEnd) {
  sounds.Init(Settings(TRUE, TRUE, 31), nullptr, nullptr);
  // A camera by the river, as a run might place it.
  Mat4 view = ViewOf(kSceneEffects[5].position, 15.0f);
  // 62 seconds outlast the second piece, which is 60 long, and take the 36 second birdsong round
  // once and the 16 second water sounds three times.
  for (int second = 0; second < 62; ++second) {
    sounds.Place(view);
    Levels l = RmsOf(Render(1.0));
    // Stops at the first quiet second, so a sound that dies is reported once, with its time.
    ASSERT_GT(Decibels(l.left), -45.0) << "second " << second;
  }
  const AudioEntryPoints& al = OpenAlAudioEntryPoints();
  // By now a sound that did not loop would have run out, so a channel still playing proves that it
  // does.
  for (int slot = 0; slot < kSceneEffectCount; ++slot) {
    EXPECT_EQ(al.ChannelIsActive(ChannelOfEffect(slot)), AUDIO_ACTIVE_PLAYING)
        << "effect " << slot + 1;
  }
  EXPECT_EQ(al.ChannelIsActive(sounds.manager.tables.streams[sounds.firstStream].stream),
            AUDIO_ACTIVE_PLAYING);
  EXPECT_EQ(al.ChannelIsActive(sounds.manager.tables.streams[sounds.secondStream].stream),
            AUDIO_ACTIVE_PLAYING);
}

}  // namespace
