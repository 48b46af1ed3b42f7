// The music and effects the build synthesises and embeds: their formats, lengths and levels, and
// that each loops without a step where its end meets its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/openal/ogg_memory_decoder.h"
#include "platform/audio/riff_wave.h"
#include "platform/os/embedded_resources.h"

namespace {

// One channel of interleaved 16-bit samples.
std::vector<int> Channel(const std::vector<std::int16_t>& interleaved, int channels, int which) {
  std::vector<int> out;
  for (std::size_t i = which; i < interleaved.size(); i += channels) out.push_back(interleaved[i]);
  return out;
}

double PeakDb(const std::vector<int>& x) {
  int most = 0;
  for (int v : x) most = std::max(most, std::abs(v));
  return 20.0 * std::log10(std::max(most, 1) / 32768.0);
}

double RmsDb(const std::vector<int>& x) {
  double s = 0;
  for (int v : x) s += double(v) * v;
  return 20.0 * std::log10(std::sqrt(s / x.size()) / 32768.0 + 1e-12);
}

// The step from the last sample to the first against the steps within 50 ms either side of the
// loop point: a click stands out above all of them.
void ExpectSeamless(const std::vector<int>& x, int rate, const std::string& what) {
  const std::size_t window = static_cast<std::size_t>(rate / 20);
  ASSERT_GT(x.size(), 2 * window);
  int local = 0;
  for (std::size_t i = 1; i < window; ++i) local = std::max(local, std::abs(x[i] - x[i - 1]));
  for (std::size_t i = x.size() - window; i < x.size(); ++i) local = std::max(local, std::abs(x[i] - x[i - 1]));
  int seam = std::abs(x.front() - x.back());
  EXPECT_LE(seam, local) << what << ": step " << seam << " at the loop point, at most " << local << " near it";
}

struct Effect {
  int id;
  double seconds;
};

class GeneratedEffectTest : public ::testing::TestWithParam<Effect> {};

TEST_P(GeneratedEffectTest, IsMonoSixteenBitAtItsLengthAudibleUnclippedAndSeamless) {
  const EmbeddedResource* r = FindEmbeddedResource("WAVE", GetParam().id);
  ASSERT_NE(r, nullptr);
  RiffWaveInfo info{};
  ASSERT_TRUE(ParseRiffWave(r->data, r->size, &info));
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.bitsPerSample, 16);
  EXPECT_EQ(info.sampleRate, 22050);
  EXPECT_EQ(info.sampleBytes / 2, static_cast<std::size_t>(std::lround(GetParam().seconds * 22050)));
  std::vector<std::int16_t> pcm(info.sampleBytes / 2);
  std::memcpy(pcm.data(), info.samples, info.sampleBytes);
  std::vector<int> x = Channel(pcm, 1, 0);
  EXPECT_LT(PeakDb(x), -1.0);
  EXPECT_GT(RmsDb(x), -30.0);
  ExpectSeamless(x, 22050, "WAVE " + std::to_string(GetParam().id));
}

INSTANTIATE_TEST_SUITE_P(Effects, GeneratedEffectTest,
                         ::testing::Values(Effect{482, 3.4}, Effect{483, 4.1}, Effect{484, 2.4}),
                         [](const ::testing::TestParamInfo<Effect>& i) { return "Wave" + std::to_string(i.param.id); });

class GeneratedMusicTest : public ::testing::TestWithParam<Effect> {};

TEST_P(GeneratedMusicTest, IsStereoVorbisAtItsLengthAudibleUnclippedAndSeamless) {
  const EmbeddedResource* r = FindEmbeddedResource("SOUND", GetParam().id);
  ASSERT_NE(r, nullptr);
  OggMemoryDecoder decoder;
  ASSERT_TRUE(decoder.Open(r->data, r->size));
  EXPECT_EQ(decoder.Channels(), 2);
  EXPECT_EQ(decoder.Rate(), 44100);
  std::vector<std::int16_t> pcm;
  std::vector<std::int16_t> block(8192 * 2);
  long n;
  while ((n = decoder.Read(block.data(), 8192)) > 0) pcm.insert(pcm.end(), block.begin(), block.begin() + n * 2);
  ASSERT_EQ(n, 0);
  EXPECT_EQ(pcm.size() / 2, static_cast<std::size_t>(std::lround(GetParam().seconds * 44100)));
  for (int c = 0; c < 2; ++c) {
    std::vector<int> x = Channel(pcm, 2, c);
    EXPECT_LT(PeakDb(x), -1.0);
    EXPECT_GT(RmsDb(x), -24.0);
    ExpectSeamless(x, 44100, "SOUND " + std::to_string(GetParam().id) + " channel " + std::to_string(c));
  }
}

INSTANTIATE_TEST_SUITE_P(Music, GeneratedMusicTest, ::testing::Values(Effect{468, 96.0}, Effect{486, 60.0}),
                         [](const ::testing::TestParamInfo<Effect>& i) { return "Sound" + std::to_string(i.param.id); });

}  // namespace
