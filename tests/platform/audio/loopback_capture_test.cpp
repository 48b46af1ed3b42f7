/*
 * Records the sound system's mix into a WAV file while a virtual clock is advanced by hand, then
 * reads the file back and measures it. BeginLoopbackCapture opens the file and installs the OpenAL
 * back-end, each RenderLoopbackCapture call adds the given number of milliseconds, and
 * EndLoopbackCapture completes the file. The capture and the installed back-end are global state,
 * so the fixture resets both after each test.
 */
#include "platform/audio/openal/loopback_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "platform/audio/openal/openal_audio.h"
#include "platform/audio/riff_wave.h"

namespace {

std::vector<unsigned char> ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector, which then fails the callers' size or
  // parse checks.
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

class LoopbackCaptureTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves the test early, so an open capture or an installed back-end is
  // not passed on to the next test.
  void TearDown() override {
    EndLoopbackCapture();
    InstallAudioBackend(nullptr);
    std::remove(path.c_str());
  }
  // Tests may run side by side in separate processes: each writes a file of its own.
  std::string path = ::testing::TempDir() + "loopback_capture_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                     std::to_string(getpid()) + ".wav";
};

// Frames follow the virtual clock: 30 frames of 33.3 ms are one second, fractions carried over.
TEST_F(LoopbackCaptureTest, WritesTheMixAsSixteenBitStereoInStepWithTheClock) {
  ASSERT_TRUE(BeginLoopbackCapture(path.c_str()));
  EXPECT_EQ(InstalledAudioBackend(), &OpenAlAudioEntryPoints());
  const AudioEntryPoints& al = *InstalledAudioBackend();
  ASSERT_TRUE(al.Init(1, 44100, AUDIO_DEVICE_3D, nullptr, nullptr));
  EXPECT_TRUE(OpenAlLoopbackActive());
  // At 44100 Hz a 441 Hz tone has a period of 100 samples, so one second holds 441 whole periods.
  auto ogg = audio_fixtures::ToneOgg(441, 1.0);
  DWORD stream = al.StreamCreateFile(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 0);
  al.ChannelPlay(stream, TRUE);
  al.ChannelSetFlags(stream, AUDIO_SAMPLE_LOOP);
  // Each step is 44100 / 30 = 1470 frames, 44100 in total.
  for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(RenderLoopbackCapture(100.0 / 3.0));
  al.Free();
  ASSERT_TRUE(RenderLoopbackCapture(500.0));  // the sound system has stopped: silence
  // 44100 frames of music and 22050 for the 500 ms of silence make 66150.
  EXPECT_EQ(LoopbackCaptureFrames(), 66150u);
  ASSERT_TRUE(EndLoopbackCapture());

  std::vector<unsigned char> file = ReadFile(path);
  RiffWaveInfo info{};
  ASSERT_TRUE(ParseRiffWave(file.data(), file.size(), &info));
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.sampleRate, 44100);
  EXPECT_EQ(info.bitsPerSample, 16);
  ASSERT_EQ(info.sampleBytes, 66150u * 4u);
  EXPECT_EQ(file.size(), 44u + 66150u * 4u);
  std::vector<std::int16_t> mix(info.sampleBytes / 2);
  std::copy_n(reinterpret_cast<const std::int16_t*>(info.samples), mix.size(), mix.begin());
  // Leaves out 4410 frames, 100 ms, at each end of the music. A sine at level 0.5 has an RMS of
  // about 0.35, hence the bound of 0.3 below.
  audio_fixtures::Levels music = audio_fixtures::RmsOf(mix, 4410, 44100 - 8820);
  audio_fixtures::Levels after = audio_fixtures::RmsOf(mix, 44100);
  EXPECT_GT(music.left, 0.3);
  EXPECT_LT(after.left, 1e-4);
}

TEST_F(LoopbackCaptureTest, RefusesASecondCaptureAndAnUnwritablePath) {
  EXPECT_FALSE(BeginLoopbackCapture("/nonexistent-dir/x.wav"));
  // A failed begin must leave no capture open, so rendering and ending both report failure.
  EXPECT_FALSE(RenderLoopbackCapture(10));
  EXPECT_FALSE(EndLoopbackCapture());
  ASSERT_TRUE(BeginLoopbackCapture(path.c_str()));
  EXPECT_FALSE(BeginLoopbackCapture(path.c_str()));
  // The refused second begin must not have disturbed the first capture, which still ends normally.
  EXPECT_TRUE(EndLoopbackCapture());
  // An empty capture is still a valid, empty WAV file.
  std::vector<unsigned char> file = ReadFile(path);
  // The 44 bytes are the WAV header alone, with no samples after it.
  EXPECT_EQ(file.size(), 44u);
}

}  // namespace
