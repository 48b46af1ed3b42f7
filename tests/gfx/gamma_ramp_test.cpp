/*
 * Checks the gamma ramps computed from a percentage setting, with one formula up to 100 and
 * another above it. Each case pins three entries, then the whole ramp is checked for equal
 * channels and strictly rising values.
 */
#include <gtest/gtest.h>

#include <string>

#include "gfx/render_device.h"

namespace {

// One setting with its expected entries 0, 255 and 128. For 101, k = trunc(254.5) = 254, so entry
// 0 is 65355 - 254 * 255 = 585.
struct RampCase {
  int percent;
  WORD first;
  WORD last;
  WORD at128;
};

class GammaRampTest : public ::testing::TestWithParam<RampCase> {};

TEST_P(GammaRampTest, EntriesFollowTheSettingInAllThreeChannels) {
  const RampCase c = GetParam();
  D3DGAMMARAMP ramp{};
  BuildGammaRamp(c.percent, ramp);
  EXPECT_EQ(ramp.red[0], c.first);
  EXPECT_EQ(ramp.red[255], c.last);
  EXPECT_EQ(ramp.red[128], c.at128);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(ramp.green[i], ramp.red[i]) << i;
    ASSERT_EQ(ramp.blue[i], ramp.red[i]) << i;
    if (i > 0) {
      ASSERT_GT(ramp.red[i], ramp.red[i - 1]) << "ramp must rise at " << i;
    }
  }
}

// Darkening: k = 2g + 56, entry i = k * i. Brightening: k = trunc(256 - (g - 100) * 1.5),
// entry i = 65355 - k * (255 - i).
INSTANTIATE_TEST_SUITE_P(Settings, GammaRampTest,
                         ::testing::Values(RampCase{10, 0, 19380, 76 * 128},    // k = 76
                                           RampCase{100, 0, 65280, 256 * 128},  // identity
                                           RampCase{101, 585, 65355, 65355 - 254 * 127},
                                           RampCase{150, 19200, 65355, 65355 - 181 * 127},
                                           RampCase{200, 38325, 65355, 65355 - 106 * 127}),
                         [](const ::testing::TestParamInfo<RampCase>& info) {
                           // Test names allow no percent sign, and each setting occurs once, so
                           // the names stay unique.
                           return "Percent" + std::to_string(info.param.percent);
                         });

TEST(GammaRamp, IdentityRampIs256PerStep) {
  D3DGAMMARAMP ramp{};
  BuildIdentityGammaRamp(ramp);
  D3DGAMMARAMP hundred{};
  BuildGammaRamp(100, hundred);
  for (int i = 0; i < 256; ++i) {
    // The last entry is 256 * 255 = 65280, which still fits a WORD.
    EXPECT_EQ(ramp.red[i], 256 * i);
    EXPECT_EQ(ramp.blue[i], hundred.blue[i]);
  }
}

}  // namespace
