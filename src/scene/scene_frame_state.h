#pragma once
// The frame's timers: the wind phase's step and the pause before a cross-fade decays.

// The wind phase fed to the vertex shaders; grows by 0.1 per time unit and wraps at kWindPhaseWrap.
constexpr float kWindPhaseWrap = 3141.5928f;

// Advances the phase by dt time units and brings it back to at most kWindPhaseWrap.
float AdvanceWindPhase(float phase, float dt);

// Gates the decay of the shot cross-fade: the fade holds while timer <= 2.0.
struct FadePauseTimer {
  float timer = 0.0f;
  float period = 2.0f;
};
