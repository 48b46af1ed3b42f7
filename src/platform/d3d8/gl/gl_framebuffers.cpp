/*
 * Builds GL framebuffers on demand and keeps them in a map keyed by the colour and depth pointers.
 * For stores a new one only once GL reports it complete. As the key is a pair of addresses, DropOf
 * has to run before a surface is freed, or a new surface at the same address would be given the
 * old attachments.
 */
#include "platform/d3d8/gl/gl_framebuffers.h"

#include "platform/d3d8/gl/gl_counters.h"
#include "platform/d3d8/gl/gl_objects.h"

GLuint GlFramebuffers::For(GlSurface* color, GlSurface* depth) {
  const auto key = std::make_pair(color, depth);
  auto it = framebuffers_.find(key);
  if (it != framebuffers_.end()) return it->second;
  GLuint fbo = 0;
  GLC(glGenFramebuffers(1, &fbo));
  cache_.BindFramebuffer(fbo);
  if (color->Texture() != nullptr) {
    GLC(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               color->Texture()->Name(), 0));
  } else if (color->Renderbuffer() != 0) {
    GLC(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  color->Renderbuffer()));
  } else {
    GLC(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               color->ColorTexture(), 0));
  }
  if (depth != nullptr) {
    // D24S8 goes to the combined depth and stencil attachment; other formats attach as depth
    // alone, leaving no stencil buffer.
    const bool stencil = depth->Desc().Format == D3DFMT_D24S8;
    GLC(glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth->Renderbuffer()));
  }
  // A failed pair is not stored, so the next call for it builds and checks again.
  if (GLC(glCheckFramebufferStatus(GL_FRAMEBUFFER)) != GL_FRAMEBUFFER_COMPLETE) {
    cache_.BindFramebuffer(0);
    GLC(glDeleteFramebuffers(1, &fbo));
    return 0;
  }
  framebuffers_[key] = fbo;
  return fbo;
}

void GlFramebuffers::DropOf(GlSurface* surface) {
  for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
    if (it->first.first == surface || it->first.second == surface) {
      // Unbinding through cache_ first keeps it from remembering a name that GL may hand out
      // again.
      cache_.BindFramebuffer(0);
      GLC(glDeleteFramebuffers(1, &it->second));
      it = framebuffers_.erase(it);
    } else {
      ++it;
    }
  }
}

void GlFramebuffers::Release() {
  for (auto& entry : framebuffers_) GLC(glDeleteFramebuffers(1, &entry.second));
  framebuffers_.clear();
}
