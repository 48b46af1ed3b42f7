/*
 * Filters OpenGL state calls through a copy of the state held in the object's fields. A setter
 * compares its arguments with the fields, returns if they match, and otherwise records them and
 * makes the call, so fields and context move together. Texture binding also goes through
 * ActiveUnit, because GL binds a texture to whichever unit is active. The scheme holds only while
 * the same context stays current and nothing else changes this state; Invalidate brings both sides
 * back to known values.
 */
#include "platform/d3d8/gl/gl_state_cache.h"

#include "platform/d3d8/gl/gl_counters.h"

namespace {
// Touches GL alone; the caller has already recorded the flag in its field.
void Enable(GLenum cap, bool on) {
  if (on) {
    GLC(glEnable(cap));
  } else {
    GLC(glDisable(cap));
  }
}
}  // namespace

// Unknown state is made known by setting everything once.
void GlStateCache::Invalidate() {
  valid_ = true;
  program_ = vao_ = fbo_ = 0;
  GLC(glUseProgram(0));
  GLC(glBindVertexArray(0));
  // GL_FRAMEBUFFER binds the draw and read targets together, which is why one fbo_ field is
  // enough.
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  for (int u = 0; u < kUnits; ++u) {
    GLC(glActiveTexture(GL_TEXTURE0 + u));
    GLC(glBindTexture(GL_TEXTURE_2D, 0));
    GLC(glBindSampler(u, 0));
    textures_[u] = samplers_[u] = 0;
  }
  // The loop ends with unit 3 active, so unit 0 is selected again to agree with activeUnit_.
  GLC(glActiveTexture(GL_TEXTURE0));
  activeUnit_ = 0;
  vx_ = vy_ = 0;
  vw_ = vh_ = 0;
  // GL starts a context with the viewport and scissor box at the window's size, so the zeros in
  // these fields are true only once this call and the glScissor below have run.
  GLC(glViewport(0, 0, 0, 0));
  blend_ = false;
  Enable(GL_BLEND, false);
  blendSrc_ = GL_ONE;
  blendDst_ = GL_ZERO;
  GLC(glBlendFunc(GL_ONE, GL_ZERO));
  depthTest_ = false;
  Enable(GL_DEPTH_TEST, false);
  depthMask_ = true;
  GLC(glDepthMask(GL_TRUE));
  depthFunc_ = GL_LESS;
  GLC(glDepthFunc(GL_LESS));
  cull_ = false;
  Enable(GL_CULL_FACE, false);
  cullFace_ = GL_BACK;
  GLC(glCullFace(GL_BACK));
  scissor_ = false;
  Enable(GL_SCISSOR_TEST, false);
  sx_ = sy_ = 0;
  sw_ = sh_ = 0;
  GLC(glScissor(0, 0, 0, 0));
  colorMask_ = 0xF;
  GLC(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
  for (float& c : clear_) c = 0.0f;
  GLC(glClearColor(0, 0, 0, 0));
  clearDepth_ = 1.0;
  GLC(glClearDepth(1.0));
  multisample_ = true;
  Enable(GL_MULTISAMPLE, true);
  depthNear_ = 0.0f;
  depthFar_ = 1.0f;
  GLC(glDepthRange(0.0, 1.0));
}

void GlStateCache::UseProgram(GLuint program) {
  if (program_ == program) return;
  program_ = program;
  GLC(glUseProgram(program));
}

void GlStateCache::BindVertexArray(GLuint vao) {
  if (vao_ == vao) return;
  vao_ = vao;
  GLC(glBindVertexArray(vao));
}

void GlStateCache::BindFramebuffer(GLuint fbo) {
  if (fbo_ == fbo) return;
  fbo_ = fbo;
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, fbo));
}

void GlStateCache::ActiveUnit(int unit) {
  if (activeUnit_ == unit) return;
  activeUnit_ = unit;
  GLC(glActiveTexture(GL_TEXTURE0 + unit));
}

void GlStateCache::BindTexture(int unit, GLuint texture) {
  // An early return leaves the active unit as it was: if unit 2 already holds the texture while
  // unit 0 is active, unit 0 stays active. The unit indexes a four-entry array, so it must be 0 to
  // 3.
  if (textures_[unit] == texture) return;
  ActiveUnit(unit);
  textures_[unit] = texture;
  GLC(glBindTexture(GL_TEXTURE_2D, texture));
}

void GlStateCache::SelectTexture(int unit, GLuint texture) {
  // Needed before BindTexture, which skips the unit switch when the texture is already bound
  // there.
  ActiveUnit(unit);
  BindTexture(unit, texture);
}

void GlStateCache::BindSampler(int unit, GLuint sampler) {
  if (samplers_[unit] == sampler) return;
  samplers_[unit] = sampler;
  // glBindSampler takes the unit's plain index, not GL_TEXTURE0 + unit, and works whatever unit is
  // active.
  GLC(glBindSampler(unit, sampler));
}

void GlStateCache::Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (vx_ == x && vy_ == y && vw_ == w && vh_ == h) return;
  vx_ = x;
  vy_ = y;
  vw_ = w;
  vh_ = h;
  GLC(glViewport(x, y, w, h));
}

void GlStateCache::Blend(bool enable) {
  if (blend_ == enable) return;
  blend_ = enable;
  Enable(GL_BLEND, enable);
}

void GlStateCache::BlendFunc(GLenum src, GLenum dst) {
  if (blendSrc_ == src && blendDst_ == dst) return;
  blendSrc_ = src;
  blendDst_ = dst;
  GLC(glBlendFunc(src, dst));
}

void GlStateCache::DepthTest(bool enable) {
  if (depthTest_ == enable) return;
  depthTest_ = enable;
  Enable(GL_DEPTH_TEST, enable);
}

void GlStateCache::DepthMask(bool enable) {
  if (depthMask_ == enable) return;
  depthMask_ = enable;
  GLC(glDepthMask(enable ? GL_TRUE : GL_FALSE));
}

void GlStateCache::DepthFunc(GLenum func) {
  if (depthFunc_ == func) return;
  depthFunc_ = func;
  GLC(glDepthFunc(func));
}

void GlStateCache::Cull(bool enable) {
  if (cull_ == enable) return;
  cull_ = enable;
  Enable(GL_CULL_FACE, enable);
}

void GlStateCache::CullFace(GLenum face) {
  if (cullFace_ == face) return;
  cullFace_ = face;
  GLC(glCullFace(face));
}

void GlStateCache::Scissor(bool enable) {
  if (scissor_ == enable) return;
  scissor_ = enable;
  Enable(GL_SCISSOR_TEST, enable);
}

void GlStateCache::ScissorRect(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (sx_ == x && sy_ == y && sw_ == w && sh_ == h) return;
  sx_ = x;
  sy_ = y;
  sw_ = w;
  sh_ = h;
  GLC(glScissor(x, y, w, h));
}

void GlStateCache::ColorMask(bool r, bool g, bool b, bool a) {
  // One bit per channel lets a single compare cover all four: red and blue alone give 1 | 4 = 5,
  // all channels 0xF.
  const unsigned mask = (r ? 1u : 0u) | (g ? 2u : 0u) | (b ? 4u : 0u) | (a ? 8u : 0u);
  if (colorMask_ == mask) return;
  colorMask_ = mask;
  GLC(glColorMask(r, g, b, a));
}

void GlStateCache::ClearColor(float r, float g, float b, float a) {
  if (clear_[0] == r && clear_[1] == g && clear_[2] == b && clear_[3] == a) return;
  clear_[0] = r;
  clear_[1] = g;
  clear_[2] = b;
  clear_[3] = a;
  GLC(glClearColor(r, g, b, a));
}

void GlStateCache::ClearDepth(double depth) {
  if (clearDepth_ == depth) return;
  clearDepth_ = depth;
  GLC(glClearDepth(depth));
}

void GlStateCache::Multisample(bool enable) {
  if (multisample_ == enable) return;
  multisample_ = enable;
  Enable(GL_MULTISAMPLE, enable);
}

void GlStateCache::DepthRange(float nearZ, float farZ) {
  if (depthNear_ == nearZ && depthFar_ == farZ) return;
  depthNear_ = nearZ;
  depthFar_ = farZ;
  GLC(glDepthRange(nearZ, farZ));
}
