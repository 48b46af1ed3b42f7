#include "scene/scene_frame_state.h"

#include <cmath>

float AdvanceWindPhase(float phase, float dt) {
  phase += dt * 0.1f;
  if (!std::isfinite(phase)) return 0.0f;
  while (phase > kWindPhaseWrap) {
    // Subtraction of one period is exact here; a huge phase is reduced in one step instead of
    // millions of subtractions that stop changing it once it dwarfs the period.
    if (phase > 4.0f * kWindPhaseWrap)
      phase = std::fmod(phase, kWindPhaseWrap);
    else
      phase -= kWindPhaseWrap;
  }
  return phase;
}
