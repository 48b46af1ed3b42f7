#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scene/track_follower.h"
#include "track_file_builder.h"

namespace {

std::unique_ptr<TrackFollower> Load(const TrackFileBuilder& builder) {
  auto f = std::make_unique<TrackFollower>();
  std::vector<uint8_t> file = builder.Build();
  f->LoadTracks("tracks", file.data(), static_cast<uint32_t>(file.size()));
  return f;
}

TEST(TrackFollower, StartsAsConstructed) {
  TrackFollower f;
  EXPECT_TRUE(f.useTargets);
  EXPECT_FLOAT_EQ(0.75f, f.speed);
  EXPECT_FLOAT_EQ(0.125f, f.turnRate);
  EXPECT_EQ(0, f.trackCount);
  EXPECT_EQ(0, f.currentTrack);
}

TEST(TrackFollower, SelectTrackAimsAlongThePathOrAtTheTarget) {
  TrackSpec spec = StraightTrack(2);
  spec.keys[3].hasTarget = 1;
  spec.keys[3].tx = 3.0f;
  spec.keys[3].ty = 5.0f;  // straight up from key 3
  spec.keys[3].tz = 0.0f;
  spec.keys[3].pause = 1.5f;
  auto f = Load(TrackFileBuilder().Track(StraightTrack(1)).Track(spec));
  f->SelectTrack(1, 0);
  EXPECT_EQ(1, f->currentTrack);
  EXPECT_FLOAT_EQ(0.0f, f->yaw);
  EXPECT_FLOAT_EQ(0.0f, f->pitch);
  f->yaw = 123.0f;
  f->SelectTrack(1, 1);
  EXPECT_FLOAT_EQ(1.5f, f->pause);
  EXPECT_FLOAT_EQ(3.0f, f->position.x);
  EXPECT_NEAR(90.0f, f->pitch, 1e-3f);
  EXPECT_FLOAT_EQ(123.0f, f->yaw);  // a vertical view has no heading of its own
  f->useTargets = false;
  f->SelectTrack(1, 1);
  EXPECT_NEAR(0.0f, f->pitch, 1e-4f);
  // Out-of-range requests leave the cursor where it was.
  f->SelectTrack(7, 0);
  EXPECT_EQ(1, f->currentTrack);
  f->SelectTrack(0, 9);
  EXPECT_EQ(0, f->currentTrack);
  EXPECT_EQ(0, f->segment);
}

TEST(TrackFollower, PauseHoldsThenLeftoverMoves) {
  TrackSpec spec = StraightTrack(2);
  spec.keys[3].pause = 0.84f;
  auto f = Load(TrackFileBuilder().Track(spec));
  f->SelectTrack(0, 0);
  f->AdvanceFollower(2.9f);  // just short of segment 1
  EXPECT_EQ(0, f->segment);
  f->AdvanceFollower(0.2f);  // enters segment 1 and loads its pause
  EXPECT_EQ(1, f->segment);
  EXPECT_NEAR(0.84f, f->pause, 1e-6f);
  float held = f->position.x;
  f->AdvanceFollower(0.5f);
  EXPECT_FLOAT_EQ(held, f->position.x);
  f->AdvanceFollower(0.3f);
  EXPECT_FLOAT_EQ(held, f->position.x);
  f->AdvanceFollower(0.5f);  // 0.04 of pause left, 0.46 moves
  EXPECT_FLOAT_EQ(0.0f, f->pause);
  EXPECT_NEAR(0.1f + 0.46f, f->distance, 1e-4f);
  EXPECT_NEAR(3.0f + 0.56f, f->position.x, 1e-3f);
}

TEST(TrackFollower, OneStepPassesSeveralSegmentsLoadingEachPause) {
  TrackSpec spec = StraightTrack(4, 1.0f);
  spec.keys[6].pause = 0.25f;
  spec.keys[9].pause = 0.0f;
  auto f = Load(TrackFileBuilder().Track(spec));
  f->SelectTrack(0, 0);
  f->AdvanceFollower(1.5f);  // segment 1 at 0.5
  f->AdvanceFollower(1.7f);  // passes segment 2 (pause 0.25) into segment 3 (pause 0)
  EXPECT_EQ(3, f->segment);
  EXPECT_NEAR(0.2f, f->distance, 1e-4f);
  EXPECT_FLOAT_EQ(0.0f, f->pause);
  f->SelectTrack(0, 0);
  f->AdvanceFollower(2.5f);  // ends on segment 2 with its pause loaded
  EXPECT_EQ(2, f->segment);
  EXPECT_FLOAT_EQ(0.25f, f->pause);
  EXPECT_FALSE(f->lapped);
}

TEST(TrackFollower, SpeedRunsLinearlyAndNeverBelowOneHundredth) {
  auto f = Load(TrackFileBuilder().Track(StraightTrack(1, 3.0f, 0.0f)));
  f->SelectTrack(0, 0);
  f->AdvanceFollower(1.0f);
  EXPECT_FLOAT_EQ(0.01f, f->speed);
  EXPECT_NEAR(0.01f, f->distance, 1e-7f);

  TrackSpec ramp = StraightTrack(1, 4.0f);
  ramp.keys[0].speed = 1.0f;
  ramp.keys[3].speed = 3.0f;
  auto g = Load(TrackFileBuilder().Track(ramp));
  g->SelectTrack(0, 0);
  g->AdvanceFollower(2.0f);  // at speed 1: distance 2, halfway
  g->AdvanceFollower(0.5f);  // at speed 2
  EXPECT_FLOAT_EQ(2.0f, g->speed);
  EXPECT_NEAR(3.0f, g->distance, 1e-5f);
}

TEST(TrackFollower, ZeroStepStillCreeps) {
  auto f = Load(TrackFileBuilder().Track(StraightTrack(1)));
  f->SelectTrack(0, 0);
  f->AdvanceFollower(0.0f);
  EXPECT_NEAR(0.0001f, f->distance, 1e-9f);
}

TEST(TrackFollower, PassingTheEndLapsWithTheLeftover) {
  auto f = Load(TrackFileBuilder().Track(StraightTrack(2, 1.5f)));
  f->SelectTrack(0, 0);
  f->AdvanceFollower(2.9f);
  EXPECT_FALSE(f->lapped);
  f->AdvanceFollower(0.2f);
  EXPECT_TRUE(f->lapped);
  EXPECT_EQ(0, f->segment);
  EXPECT_NEAR(0.1f, f->distance, 1e-5f);
  EXPECT_NEAR(0.1f, f->position.x, 1e-4f);
  f->AdvanceFollower(0.1f);
  EXPECT_FALSE(f->lapped);
}

TEST(TrackFollower, PlacesPointsAtConstantSpeedOnUnevenCurves) {
  // A straight line whose handles crowd the start: the curve parameter runs unevenly, the
  // chord walk must still put the point at the travelled distance.
  TrackSpec spec;
  spec.keys = {KeySpec{0, 0, 0}, KeySpec{0.1f, 0, 0}, KeySpec{0.2f, 0, 0}, KeySpec{9, 0, 0}};
  auto f = Load(TrackFileBuilder().Track(spec));
  f->SelectTrack(0, 0);
  for (float expected : {0.7f, 1.4f, 2.1f, 2.8f, 3.5f, 7.0f}) {
    f->AdvanceFollower(0.7f);
    if (expected == 7.0f) f->AdvanceFollower(2.8f);
    EXPECT_NEAR(expected, f->position.x, 2e-3f) << expected;
  }
}

// A straight track heading along `yawDegrees` in the horizontal plane. Its chords (0.14 long)
// never end exactly at the distances travelled below: a cursor standing on a chord's end does not
// turn.
TrackSpec Heading(float yawDegrees) {
  TrackSpec t;
  float r = yawDegrees * 0.017453292f;
  for (int k = 0; k <= 3; ++k)
    t.keys.push_back(KeySpec{std::cos(r) * k * 7.0f, 0.0f, std::sin(r) * k * 7.0f});
  return t;
}

TEST(TrackFollower, TurnsTheShortWayAndWrapsTheYaw) {
  struct Case {
    float pathYaw, startYaw, dt, expectedYaw;
  } cases[] = {
      {0.0f, 350.0f, 4.0f, 355.0f},   // 350 deg difference is turned as -10: half of it
      {10.0f, 355.0f, 4.0f, 2.5f},    // 15 deg the other way, wrapping past 360
      {5.0f, 355.0f, 10.0f, 5.0f},    // dt x turnRate above 1 faces the path at once
      {200.0f, 10.0f, 0.8f, 353.0f},  // 190 deg is turned as -170: a tenth of it
  };
  for (const Case& c : cases) {
    auto f = Load(TrackFileBuilder().Track(Heading(c.pathYaw)));
    f->SelectTrack(0, 0);
    f->yaw = c.startYaw;
    f->AdvanceFollower(c.dt);
    EXPECT_NEAR(c.expectedYaw, f->yaw, 1e-3f) << c.pathYaw << " from " << c.startYaw;
    EXPECT_GE(f->yaw, 0.0f);
    EXPECT_LT(f->yaw, 360.0f);
  }
}

TEST(TrackFollower, PitchEasesAndSnapsWhenTheStepIsLong) {
  TrackSpec climb;
  climb.keys = {KeySpec{0, 0, 0}, KeySpec{10, 10, 0}, KeySpec{20, 20, 0}, KeySpec{30, 30, 0}};
  auto f = Load(TrackFileBuilder().Track(climb));
  f->SelectTrack(0, 0);
  f->pitch = 0.0f;
  f->AdvanceFollower(4.0f);  // k = 0.5
  EXPECT_NEAR(22.5f, f->pitch, 1e-3f);
  f->turnRate = 10.5f;  // the creatures' rate
  f->pitch = -30.0f;
  f->AdvanceFollower(0.2f);
  EXPECT_NEAR(45.0f, f->pitch, 1e-3f);
}

TEST(TrackFollower, PauseIsSharedBetweenUsers) {
  TrackSpec creaturePath = StraightTrack(2);
  creaturePath.keys[3].pause = 0.84f;
  auto f = Load(TrackFileBuilder().Track(creaturePath).Track(StraightTrack(1)));
  // A creature's advance enters the paused segment...
  f->SelectTrack(0, 0);
  f->distance = 2.95f;
  f->AdvanceFollower(0.1f);
  ASSERT_EQ(1, f->segment);
  // ...and the camera, advancing next with the same follower, stands still until it is spent.
  f->currentTrack = 1;
  f->segment = 0;
  f->distance = 1.0f;
  f->AdvanceFollower(0.5f);
  EXPECT_FLOAT_EQ(1.0f, f->distance);
  f->AdvanceFollower(0.5f);
  EXPECT_NEAR(1.16f, f->distance, 1e-5f);
}

TEST(TrackFollower, NeverHangsOrGoesNonFiniteOnBadInput) {
  TrackSpec spec = StraightTrack(3, 1.0f, 1e30f);
  spec.keys[3].pause = -5.0f;  // would hold the cursor for ever
  auto f = Load(TrackFileBuilder().Track(spec).Track(StraightTrack(0)));
  f->SelectTrack(0, 0);
  for (float dt : {1e30f, 1.0f / 0.0f, 3.0e38f, 0.5f}) {
    f->AdvanceFollower(dt);
    EXPECT_TRUE(std::isfinite(f->position.x) && std::isfinite(f->yaw) && std::isfinite(f->pitch));
    EXPECT_GE(f->distance, 0.0f);
    EXPECT_LE(f->distance, 1.0f + 1e-5f);
  }
  f->currentTrack = 1;  // no segments at all
  f->AdvanceFollower(1.0f);
  EXPECT_FALSE(f->lapped);
  f->currentTrack = 0;
  f->segment = 40;  // a saved segment the track does not have
  f->AdvanceFollower(0.5f);
  EXPECT_GE(f->segment, 0);
  EXPECT_LT(f->segment, 3);
}

}  // namespace
