#pragma once
// The pass that shows a frame in the window: the offscreen frame scaled to the window through
// the 256-entry gamma ramp, or, at the window's size with a ramp that changes nothing, copied.

#include <epoxy/gl.h>

#include "platform/d3d8/d3d8_types.h"
#include "platform/d3d8/gl/gl_program_cache.h"
#include "platform/d3d8/gl/gl_state_cache.h"

class GlPresentPass {
 public:
  explicit GlPresentPass(GlStateCache& cache) : cache_(cache) {}

  // Compiles the pass and makes its gamma texture (the context is current); false when the
  // pass does not compile.
  bool Initialise(GlProgramCache& programs);
  // The ramp changed: the next UpdateGamma takes it.
  void RampChanged() { dirty_ = true; }
  void UpdateGamma(const D3DGAMMARAMP& ramp);
  // The ramp last taken maps every 8-bit level to itself.
  bool Identity() const { return identity_; }
  // Shows the frame of frameWidth x frameHeight (read through `frameFbo`, sampled from
  // `frameTexture`, rows top first) in the window's width x height. UpdateGamma came first.
  void Draw(int width, int height, GLsizei frameWidth, GLsizei frameHeight, GLuint frameFbo,
            GLuint frameTexture);
  // Deletes the pass's GL objects (the context is current).
  void Release();

 private:
  GlStateCache& cache_;
  GLuint program_ = 0, vao_ = 0, gammaTexture_ = 0;
  bool dirty_ = true;
  bool identity_ = false;
};
