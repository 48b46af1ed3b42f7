/*
 * Checks that the wind phase advances by a tenth of the time step and stays between zero and its
 * wrap limit.
 */
#include <gtest/gtest.h>

#include "scene/scene_frame_state.h"

namespace {

TEST(WindPhase, GrowsOneUnitPerSecondAndWraps) {
  struct Case {
    float phase, dt, expected;
  } cases[] = {
      {0.0f, 0.0f, 0.0f},
      {0.0f, 10.0f, 1.0f},  // 10 time units = one second
      {3141.0f, 10.0f, 3142.0f - 3141.5928f},
      {3141.5928f, 0.0f, 3141.5928f},  // the limit itself stays
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.expected, AdvanceWindPhase(c.phase, c.dt), 1e-3f) << c.phase;
}

// Such steps span many wraps, so taking the limit off once would not bring the phase back.
TEST(WindPhase, HugeStepsAreReducedIntoRange) {
  for (float dt : {1e6f, 3.0e9f, 1e30f, 3.0e38f}) {
    float phase = AdvanceWindPhase(5.0f, dt);
    EXPECT_GE(phase, 0.0f) << dt;
    EXPECT_LE(phase, kWindPhaseWrap) << dt;
  }
}

}  // namespace
