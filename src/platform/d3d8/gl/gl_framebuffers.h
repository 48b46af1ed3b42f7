#pragma once
// The framebuffer objects of the device, one per colour and depth surface drawn to together,
// made at the first draw into the pair.

#include <epoxy/gl.h>

#include <map>
#include <utility>

#include "platform/d3d8/gl/gl_state_cache.h"

class GlSurface;

class GlFramebuffers {
 public:
  explicit GlFramebuffers(GlStateCache& cache) : cache_(cache) {}

  // The framebuffer of the pair (`depth` may be null); 0 when GL finds it incomplete. Making
  // one binds it, so a caller binding two looks both up first.
  GLuint For(GlSurface* color, GlSurface* depth);
  // Deletes those of a surface about to go.
  void DropOf(GlSurface* surface);
  // Deletes every framebuffer (the context is current).
  void Release();

 private:
  GlStateCache& cache_;
  std::map<std::pair<GlSurface*, GlSurface*>, GLuint> framebuffers_;
};
