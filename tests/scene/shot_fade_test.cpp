/*
 * Checks the fade's arithmetic without a device: StartFade sets alpha to the end the direction
 * starts from, and UpdateFade moves it by speed times step, held within 0 to 255.
 */
#include <gtest/gtest.h>

#include "scene/shot_fade.h"

namespace {

TEST(ShotFade, StartsAsConstructed) {
  ShotFade fade;
  EXPECT_FALSE(fade.enabled);
  EXPECT_FLOAT_EQ(0.0f, fade.alpha);
  EXPECT_FLOAT_EQ(20.0f, fade.speed);
  EXPECT_TRUE(fade.direction);
  EXPECT_EQ(-1, fade.quad);
  EXPECT_EQ(255, fade.red);
}

// 255 / 30 = 8.5 units. After 84 steps of 0.1, alpha is 255 - 252 = 3.
TEST(ShotFade, FadingOutFromFullTakesEightAndAHalfUnits) {
  ShotFade fade;
  fade.enabled = true;
  fade.direction = false;
  fade.speed = 30.0f;
  fade.StartFade();
  EXPECT_FLOAT_EQ(255.0f, fade.alpha);
  for (int step = 0; step < 84; ++step) fade.UpdateFade(0.1f);  // 8.4 units
  EXPECT_NEAR(3.0f, fade.alpha, 1e-3f);
  fade.UpdateFade(0.1f);
  EXPECT_NEAR(0.0f, fade.alpha, 1e-3f);
  fade.UpdateFade(5.0f);
  EXPECT_EQ(0.0f, fade.alpha);
}

// At the default speed of 20, ten units add 200; the next ten would reach 400 and stop at 255.
TEST(ShotFade, FadingInClimbsToFullAndStops) {
  ShotFade fade;
  fade.enabled = true;
  fade.StartFade();
  EXPECT_EQ(0.0f, fade.alpha);
  fade.UpdateFade(10.0f);
  EXPECT_FLOAT_EQ(200.0f, fade.alpha);
  fade.UpdateFade(10.0f);
  EXPECT_EQ(255.0f, fade.alpha);
}

TEST(ShotFade, DisabledFadeNeverMoves) {
  ShotFade fade;
  fade.direction = false;
  fade.alpha = 255.0f;
  fade.UpdateFade(3.0f);
  EXPECT_EQ(255.0f, fade.alpha);
}

}  // namespace
