// The frame pacer on a virtual clock: frames due on their slots without drift, a late frame
// not followed by a burst, a changed target taking effect from the last frame, and the
// automatic target's choice.

#include <gtest/gtest.h>

#include <vector>

#include "shell/frame_pacer.h"

namespace {

// Runs a loop as the frame loop does: wait until due (the clock jumps to the due time plus the
// wake-up lateness), start a frame, spend its cost. Returns the frames' start times.
std::vector<double> RunFrames(FramePacer& pacer, double& now, int frames, double costMs,
                              double wakeLateMs = 0.0) {
  std::vector<double> starts;
  for (int i = 0; i < frames; ++i) {
    double wait = pacer.MsUntilDue(now);
    if (wait > 0.0) now += wait + wakeLateMs;
    EXPECT_EQ(pacer.MsUntilDue(now), 0.0);
    pacer.FrameStarted(now);
    starts.push_back(now);
    now += costMs;
  }
  return starts;
}

TEST(FramePacer, FramesStartOnTheirSlotsWithoutDrift) {
  // A millisecond clock and a late wake-up of up to 1 ms each time: 300 frames at 30 fps still
  // take 10 s, not 10 s plus the lateness summed.
  FramePacer pacer;
  pacer.SetTargetFps(30.0);
  double now = 1000.0;
  std::vector<double> starts = RunFrames(pacer, now, 301, 5.0, 0.7);
  EXPECT_NEAR(starts.back() - starts.front(), 10000.0, 1.0);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const double slot = starts.front() + (1000.0 / 30.0) * static_cast<double>(i);
    EXPECT_GE(starts[i], slot - 1e-9) << "frame " << i << " started before its slot";
    EXPECT_LT(starts[i], slot + 1.0) << "frame " << i;
  }
}

TEST(FramePacer, ALateFrameIsNotFollowedByABurst) {
  FramePacer pacer;
  pacer.SetTargetFps(30.0);
  const double period = 1000.0 / 30.0;
  double now = 0.0;
  RunFrames(pacer, now, 5, 2.0);
  const double slotBefore = 4 * period;
  // The last of those frames costs 3.5 periods more: the next starts at once, late...
  now += 3.5 * period;
  std::vector<double> after = RunFrames(pacer, now, 4, 2.0);
  EXPECT_DOUBLE_EQ(after[0], slotBefore + 2.0 + 3.5 * period);
  // ...and every frame after it waits for a slot of its own: no catching up.
  for (std::size_t i = 1; i < after.size(); ++i) {
    EXPECT_GE(after[i] - after[i - 1], period * 0.25) << "frame " << i << " came in a burst";
    EXPECT_LE(after[i] - after[i - 1], period + 1e-9);
  }
  // The grid is kept: the frames after the late one start on slots of the old schedule.
  EXPECT_NEAR(after[1], 8 * period, 1e-9);
  EXPECT_NEAR(after[2], 9 * period, 1e-9);
}

TEST(FramePacer, AChangedTargetTakesEffectFromTheLastFrame) {
  struct Case {
    double from, to;
    double expectedWait;  // right after a frame started at 0 and took 1 ms
  };
  const Case cases[] = {
      {1.0, 30.0, 1000.0 / 30.0 - 1.0},  // a faster rate does not wait out the old period
      {60.0, 10.0, 99.0},                // a slower rate waits the new one
      {30.0, 0.0, 0.0},                  // unlimited: due at once
      {0.0, 20.0, 49.0},                 // from unlimited to a rate
  };
  for (const Case& c : cases) {
    FramePacer pacer;
    pacer.SetTargetFps(c.from);
    pacer.FrameStarted(0.0);
    pacer.SetTargetFps(c.to);
    EXPECT_NEAR(pacer.MsUntilDue(1.0), c.expectedWait, 1e-9) << c.from << " -> " << c.to;
  }
  // And the new rate holds from then on.
  FramePacer pacer;
  pacer.SetTargetFps(10.0);
  double now = 0.0;
  RunFrames(pacer, now, 3, 1.0);
  pacer.SetTargetFps(50.0);
  std::vector<double> starts = RunFrames(pacer, now, 11, 1.0);
  EXPECT_NEAR(starts.back() - starts.front(), 200.0, 1e-9);
}

TEST(FramePacer, UnlimitedNeverWaits) {
  FramePacer pacer;
  double now = 0.0;
  std::vector<double> starts = RunFrames(pacer, now, 10, 0.0);
  EXPECT_DOUBLE_EQ(starts.back(), 0.0);
}

TEST(AutomaticTarget, TheSwapPacesOnlyWhenThePresentsKeptToTheRefresh) {
  struct Case {
    double refreshHz, measuredFps, expected;
  };
  const Case cases[] = {
      {60.0, 59.8, 0.0},                // vertical sync holds: the swap paces
      {60.0, 40.0, 0.0},                // slower than the refresh: the swap still waits
      {60.0, 71.0, 0.0},                // within the allowance
      {60.0, 500.0, kDefaultPacedFps},  // the interval was ignored
      {0.0, 60.0, kDefaultPacedFps},    // no refresh known
      {60.0, 0.0, kDefaultPacedFps},    // nothing measured
  };
  for (const Case& c : cases)
    EXPECT_EQ(AutomaticTargetFps(c.refreshHz, c.measuredFps), c.expected)
        << c.refreshHz << " Hz, " << c.measuredFps << " fps";
}

}  // namespace
