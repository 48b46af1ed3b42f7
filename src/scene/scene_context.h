#pragma once
// What the elements of the valley share: the device's buffer pool and texture store, which the
// application object owns, and for the passes of one frame the wind that sways the grass and
// the trees and the view the culled elements are tested against. The application object owns
// the context too; UpdateFrame writes the frame's part, the draws read it.

#include "math/vector_types.h"

class BufferPool;
class TextureStore;

struct SceneContext {
  SceneContext(BufferPool& pool, TextureStore& store) : buffers(pool), textures(store) {}

  // The geometry and the textures the elements made when they loaded.
  BufferPool& buffers;
  TextureStore& textures;
  // The wind phase fed to the vertex shaders (see AdvanceWindPhase).
  float windPhase = 0.0f;
  // The six planes of the view frustum, rebuilt every frame by UpdateFrame. All zero, as
  // before the first frame, they cull nothing.
  Vec4 viewFrustum[6];
};

// A frustum every box lies inside: for the draws that must not cull.
constexpr Vec4 kOpenViewFrustum[6] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                      {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
