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
  for (std::size_t i = x.size() - window; i < x.size(); ++i)
    local = std::max(local, std::abs(x[i] - x[i - 1]));
  int seam = std::abs(x.front() - x.back());
  EXPECT_LE(seam, local) << what << ": step " << seam << " at the loop point, at most " << local
                         << " near it";
}

// Level in dB of each window of `window` samples, the first one starting at `offset` and the
// windows running round the loop.
std::vector<double> WindowLevels(const std::vector<int>& x, std::size_t window,
                                 std::size_t offset) {
  std::vector<double> levels;
  for (std::size_t start = 0; start + window <= x.size(); start += window) {
    double s = 0;
    for (std::size_t i = 0; i < window; ++i) {
      double v = x[(offset + start + i) % x.size()];
      s += v * v;
    }
    levels.push_back(10.0 * std::log10(s / window + 1.0));
  }
  return levels;
}

struct Effect {
  int id;
  double seconds;
  int rate;
};

// The effect's samples, after checking its format and length.
std::vector<int> LoadEffect(const Effect& e) {
  const EmbeddedResource* r = FindEmbeddedResource("WAVE", e.id);
  if (r == nullptr) return {};
  RiffWaveInfo info{};
  if (!ParseRiffWave(r->data, r->size, &info)) return {};
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.bitsPerSample, 16);
  EXPECT_EQ(info.sampleRate, static_cast<std::uint32_t>(e.rate));
  EXPECT_EQ(info.sampleBytes / 2, static_cast<std::size_t>(std::lround(e.seconds * e.rate)));
  std::vector<std::int16_t> pcm(info.sampleBytes / 2);
  std::memcpy(pcm.data(), info.samples, info.sampleBytes);
  return Channel(pcm, 1, 0);
}

const Effect kRiver{482, 16.0, 44100};
const Effect kBirds{483, 36.0, 22050};
const Effect kWaterfall{484, 16.0, 44100};

class GeneratedEffectTest : public ::testing::TestWithParam<Effect> {};

TEST_P(GeneratedEffectTest, IsMonoSixteenBitAtItsLengthAudibleUnclippedAndSeamless) {
  std::vector<int> x = LoadEffect(GetParam());
  ASSERT_FALSE(x.empty());
  EXPECT_LT(PeakDb(x), -1.0);
  EXPECT_GT(RmsDb(x), -30.0);
  ExpectSeamless(x, GetParam().rate, "WAVE " + std::to_string(GetParam().id));
}

INSTANTIATE_TEST_SUITE_P(Effects, GeneratedEffectTest,
                         ::testing::Values(kRiver, kBirds, kWaterfall),
                         [](const ::testing::TestParamInfo<Effect>& i) {
                           return "Wave" + std::to_string(i.param.id);
                         });

// The water plays for minutes on end: a level plot across its loop point must look like one
// across any other instant. Levels are taken in 100 ms windows of the signal's sample-to-sample
// differences (the broadband hiss, whose level is steady enough for a step to stand out from the
// rumble's slow swell). Two views of the loop point: windows meeting there (a step from one to
// the next) and a window centred on it (a dip or bump against its neighbours, as a fade at the
// ends would leave). At the loop point each must be no larger than at almost every other place.
class WaterLoopTest : public ::testing::TestWithParam<Effect> {};

// The 99th percentile of values.
double NearlyAll(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() * 99 / 100];
}

TEST_P(WaterLoopTest, LevelRunsOnAcrossTheLoopPoint) {
  std::vector<int> x = LoadEffect(GetParam());
  ASSERT_FALSE(x.empty());
  std::vector<int> d(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) d[i] = x[i] - x[(i + x.size() - 1) % x.size()];
  const std::size_t window = static_cast<std::size_t>(GetParam().rate / 10);

  std::vector<double> level = WindowLevels(d, window, 0);
  const std::size_t n = level.size();
  std::vector<double> steps;
  for (std::size_t i = 0; i + 1 < n; ++i) steps.push_back(std::fabs(level[i + 1] - level[i]));
  const double seamStep = std::fabs(level[0] - level[n - 1]);

  level = WindowLevels(d, window, x.size() - window / 2);
  std::vector<double> bumps;
  for (std::size_t i = 1; i < n; ++i)
    bumps.push_back(std::fabs(level[i] - 0.5 * (level[i - 1] + level[(i + 1) % n])));
  const double seamBump = std::fabs(level[0] - 0.5 * (level[n - 1] + level[1]));

  std::printf(
      "WAVE %d at the loop point: step %.2f dB (99%% of others up to %.2f), bump %.2f dB (%.2f)\n",
      GetParam().id, seamStep, NearlyAll(steps), seamBump, NearlyAll(bumps));
  EXPECT_LE(seamStep, NearlyAll(steps));
  EXPECT_LE(seamBump, NearlyAll(bumps));
}

INSTANTIATE_TEST_SUITE_P(Water, WaterLoopTest, ::testing::Values(kRiver, kWaterfall),
                         [](const ::testing::TestParamInfo<Effect>& i) {
                           return "Wave" + std::to_string(i.param.id);
                         });

// The birdsong loops for as long as the saver runs: a phrase that came back within the loop
// would be heard repeating. The level envelope (10 ms windows) compared with itself shifted by
// every lag from half a second to the loop's length less half a second must never match well.
TEST(GeneratedBirdsongTest, NoStretchRepeatsWithinTheLoop) {
  std::vector<int> x = LoadEffect(kBirds);
  ASSERT_FALSE(x.empty());
  std::vector<double> env;
  for (double db : WindowLevels(x, static_cast<std::size_t>(kBirds.rate / 100), 0))
    env.push_back(std::pow(10.0, db / 20.0));
  double mean = 0;
  for (double v : env) mean += v;
  mean /= env.size();
  double energy = 0;
  for (double& v : env) {
    v -= mean;
    energy += v * v;
  }
  const std::size_t n = env.size();
  double worst = 0;
  std::size_t worstLag = 0;
  for (std::size_t lag = 50; lag + 50 <= n; ++lag) {
    double c = 0;
    for (std::size_t i = 0; i < n; ++i) c += env[i] * env[(i + lag) % n];
    if (c / energy > worst) {
      worst = c / energy;
      worstLag = lag;
    }
  }
  std::printf("birdsong: best match %.2f at a lag of %.2f s\n", worst, worstLag / 100.0);
  EXPECT_LT(worst, 0.4) << "a stretch comes back after " << worstLag / 100.0 << " s";
}

// The loop point falls in a gap between calls, so no call is heard cut or folded over.
TEST(GeneratedBirdsongTest, TheLoopPointFallsBetweenCalls) {
  std::vector<int> x = LoadEffect(kBirds);
  ASSERT_FALSE(x.empty());
  const std::size_t window = static_cast<std::size_t>(kBirds.rate / 10);
  std::vector<double> level = WindowLevels(x, window, x.size() - window);
  const double loudest = *std::max_element(level.begin(), level.end());
  EXPECT_LT(level[0], loudest - 30.0) << "the 100 ms before the loop point";
  EXPECT_LT(level[1], loudest - 30.0) << "the 100 ms after it";
}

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
  while ((n = decoder.Read(block.data(), 8192)) > 0)
    pcm.insert(pcm.end(), block.begin(), block.begin() + n * 2);
  ASSERT_EQ(n, 0);
  EXPECT_EQ(pcm.size() / 2, static_cast<std::size_t>(std::lround(GetParam().seconds * 44100)));
  for (int c = 0; c < 2; ++c) {
    std::vector<int> x = Channel(pcm, 2, c);
    EXPECT_LT(PeakDb(x), -1.0);
    EXPECT_GT(RmsDb(x), -24.0);
    ExpectSeamless(x, 44100,
                   "SOUND " + std::to_string(GetParam().id) + " channel " + std::to_string(c));
  }
}

INSTANTIATE_TEST_SUITE_P(Music, GeneratedMusicTest,
                         ::testing::Values(Effect{468, 96.0, 44100}, Effect{486, 60.0, 44100}),
                         [](const ::testing::TestParamInfo<Effect>& i) {
                           return "Sound" + std::to_string(i.param.id);
                         });

}  // namespace
