// Each setting option changes the run as it says: headless runs of the program with a fixed seed
// differ only where the option's effect shows (the clock, the frame-rate counter, the brightness,
// the grass, the sound), and the stored settings file is left as it was.

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/x_server.h"
#include "support/png_file.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 40;

struct Frame {
  std::vector<std::uint8_t> rgba;
  bool Valid() const { return rgba.size() == static_cast<std::size_t>(kWidth) * kHeight * 4; }
};

// Empty unless the file is a whole frame of the runs' size.
Frame ReadPng(const std::string& path) {
  Frame frame;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  if (ReadPngFile(path, PNG_FORMAT_RGBA, &width, &height, &rgba) && width == kWidth &&
      height == kHeight) {
    frame.rgba = std::move(rgba);
  }
  return frame;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The 16-bit samples of a WAV file of ours (a 44-byte header, then the data).
std::vector<std::int16_t> ReadWavSamples(const std::string& path) {
  std::string bytes = ReadFile(path);
  std::vector<std::int16_t> samples;
  if (bytes.size() <= 44) return samples;
  samples.resize((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

double Rms(const std::vector<std::int16_t>& samples) {
  double sum = 0.0;
  for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

double MeanBrightness(const Frame& frame) {
  double sum = 0.0;
  for (std::size_t i = 0; i + 3 < frame.rgba.size(); i += 4)
    sum += frame.rgba[i] + frame.rgba[i + 1] + frame.rgba[i + 2];
  return sum / (3.0 * kWidth * kHeight);
}

// Where two frames differ: the count and the box around the differing pixels.
struct Difference {
  long pixels = 0;
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
};

Difference Compare(const Frame& a, const Frame& b) {
  Difference d;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
      if (std::memcmp(&a.rgba[i], &b.rgba[i], 3) == 0) continue;
      ++d.pixels;
      d.left = std::min(d.left, x);
      d.right = std::max(d.right, x);
      d.top = std::min(d.top, y);
      d.bottom = std::max(d.bottom, y);
    }
  return d;
}

class SettingOptionsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(QUELLORIN_BUILD_DIR) + "/quellorin";
    if (!xtest::Exists(program_)) GTEST_SKIP() << "the program is not built";
    char pattern[] = "/tmp/quellorin-options-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ::mkdir((root_ + "/orvandel").c_str(), 0700);
    settingsPath_ = root_ + "/orvandel/quellorin.ini";
    // Stored values each option must override: clock hidden, 24-hour, fps shown, gamma 100.
    std::ofstream(settingsPath_) << "[Quellorin]\nShowTime=1\nDigClock_24H=2\nShowFPS=2\n";
    settingsBefore_ = ReadFile(settingsPath_);
  }
  void TearDown() override {
    if (!root_.empty()) xtest::Capture("rm -rf '" + root_ + "'");
  }

  // One repeatable headless run; its last frame (and, when asked, its sound).
  Frame Run(const std::vector<std::string>& options, const std::string& audio = "") {
    std::string out = root_ + "/run" + std::to_string(++runs_);
    std::vector<std::string> args = {
        program_, "--headless", "--seed", "7", "--frames", std::to_string(kFrames),
        "--size", "320x240",    "--out",  out};
    if (!audio.empty()) {
      args.push_back("--audio-out");
      args.push_back(audio);
    }
    args.insert(args.end(), options.begin(), options.end());
    pid_t pid = xtest::Spawn(args, {"XDG_CONFIG_HOME=" + root_, "ALSOFT_DRIVERS=null", "DISPLAY="});
    EXPECT_GT(pid, 0);
    EXPECT_EQ(xtest::WaitFor(pid, 240s), 0);
    EXPECT_EQ(ReadFile(settingsPath_), settingsBefore_) << "a run wrote the settings";
    char name[32];
    std::snprintf(name, sizeof(name), "/frame_%05d.png", kFrames);
    return ReadPng(out + name);
  }

  std::string program_;
  std::string root_;
  std::string settingsPath_;
  std::string settingsBefore_;
  int runs_ = 0;
};

// Option pairs whose frames must differ, and only inside a band of the picture.
TEST_F(SettingOptionsRun, OverlayOptionsChangeOnlyTheirOverlay) {
  struct Case {
    const char* what;
    std::vector<std::string> first, second;
    int top, bottom, left, right;  // the band the differences must stay in
  };
  const std::vector<Case> cases = {
      {"clock",
       {"-clock", "-no-fps"},
       {"-no-clock", "-no-fps"},
       kHeight * 3 / 4,
       kHeight,
       0,
       kWidth},
      {"clock form",
       {"--clock", "--12h", "-no-fps"},
       {"--clock", "--24h", "-no-fps"},
       kHeight * 3 / 4,
       kHeight,
       0,
       kWidth},
      {"frame rate", {"-fps"}, {"-no-fps"}, 0, kHeight / 4, 0, kWidth / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame a = Run(c.first);
    Frame b = Run(c.second);
    ASSERT_TRUE(a.Valid() && b.Valid());
    Difference d = Compare(a, b);
    EXPECT_GT(d.pixels, 50) << "the option changed nothing";
    EXPECT_GE(d.top, c.top);
    EXPECT_LE(d.bottom, c.bottom);
    EXPECT_GE(d.left, c.left);
    EXPECT_LE(d.right, c.right);
  }
}

TEST_F(SettingOptionsRun, GammaBrightensAndDarkens) {
  Frame dark = Run({"-gamma", "40", "-no-clock", "-no-fps"});
  Frame bright = Run({"--gamma=180", "-no-clock", "-no-fps"});
  ASSERT_TRUE(dark.Valid() && bright.Valid());
  EXPECT_LT(MeanBrightness(dark) + 20.0, MeanBrightness(bright));
}

TEST_F(SettingOptionsRun, GrassDensityChangesTheScene) {
  Frame more = Run({"-more-grass", "-no-clock", "-no-fps"});
  Frame less = Run({"-less-grass", "-no-clock", "-no-fps"});
  ASSERT_TRUE(more.Valid() && less.Valid());
  EXPECT_GT(Compare(more, less).pixels, kWidth * kHeight / 100);
}

TEST_F(SettingOptionsRun, SoundOptionsChangeWhatIsHeard) {
  std::string silent = root_ + "/silent.wav", quiet = root_ + "/quiet.wav",
              loud = root_ + "/loud.wav", effects = root_ + "/effects.wav";
  Run({"-no-music", "-no-sfx"}, silent);
  Run({"-music", "-no-sfx", "-volume", "5"}, quiet);
  Run({"-music", "-no-sfx", "-volume", "100"}, loud);
  Run({"-no-music", "-sfx"}, effects);
  // With nothing to play the sound system may not even start: no samples, or only silence.
  EXPECT_EQ(Rms(ReadWavSamples(silent)), 0.0) << "sound played with music and effects off";
  double quietRms = Rms(ReadWavSamples(quiet));
  double loudRms = Rms(ReadWavSamples(loud));
  EXPECT_GT(quietRms, 0.0);
  EXPECT_GT(loudRms, quietRms * 4.0);
  EXPECT_GT(Rms(ReadWavSamples(effects)), 0.0);
}

}  // namespace
