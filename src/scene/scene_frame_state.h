#pragma once
// Frame-wide values of the scene that more than one element reads.

#include "math/vector_types.h"

// The wind phase fed to the vertex shaders; grows by 0.1 per time unit and wraps at kWindPhaseWrap.
constexpr float kWindPhaseWrap = 3141.5928f;
extern float g_windPhase;

// The six planes of the view frustum, rebuilt every frame by UpdateFrame.
extern Vec4 g_viewFrustum[6];

// Advances the phase by dt time units and brings it back to at most kWindPhaseWrap.
float AdvanceWindPhase(float phase, float dt);

// Gates the decay of the shot cross-fade: the fade holds while timer <= 2.0.
struct FadePauseTimer {
    float timer = 0.0f;
    float period = 2.0f;
};
