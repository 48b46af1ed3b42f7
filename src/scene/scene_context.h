#pragma once
// What the passes of one frame share: the wind that sways the grass and the trees, and the view
// the culled elements are tested against. The application object owns it; UpdateFrame writes it,
// the draws read it.

#include "math/vector_types.h"

struct SceneContext {
    // The wind phase fed to the vertex shaders (see AdvanceWindPhase).
    float windPhase = 0.0f;
    // The six planes of the view frustum, rebuilt every frame by UpdateFrame. All zero, as
    // before the first frame, they cull nothing.
    Vec4 viewFrustum[6];
};

// A frustum every box lies inside: for the draws that must not cull.
constexpr Vec4 kOpenViewFrustum[6] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                      {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
