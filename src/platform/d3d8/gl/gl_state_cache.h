#pragma once
// The OpenGL state the back end last set: each setter issues its GL call only when the value
// changes, so a frame's redundant device-state churn costs no GL work.

#include <epoxy/gl.h>

class GlStateCache {
 public:
  void Invalidate();  // forget everything (after another party touched GL state)

  void UseProgram(GLuint program);
  void BindVertexArray(GLuint vao);
  // GL unbinds a deleted vertex array; the cache must forget it too, or the next array given
  // the same name would not be bound.
  void ForgetVertexArray(GLuint vao) {
    if (vao_ == vao) vao_ = 0;
  }
  void BindFramebuffer(GLuint fbo);
  void BindTexture(int unit, GLuint texture);
  // Binds and leaves `unit` active, for calls that act on the active unit's texture.
  void SelectTexture(int unit, GLuint texture);
  void BindSampler(int unit, GLuint sampler);
  GLuint Sampler(int unit) const { return samplers_[unit]; }
  // GL unbinds a deleted texture from every unit; so does the cache.
  void ForgetTexture(GLuint texture) {
    for (GLuint& bound : textures_) {
      if (bound == texture) bound = 0;
    }
  }
  void Viewport(GLint x, GLint y, GLsizei w, GLsizei h);
  void Blend(bool enable);
  void BlendFunc(GLenum src, GLenum dst);
  void DepthTest(bool enable);
  void DepthMask(bool enable);
  void DepthFunc(GLenum func);
  void Cull(bool enable);
  void CullFace(GLenum face);
  void Scissor(bool enable);
  void ScissorRect(GLint x, GLint y, GLsizei w, GLsizei h);
  void ColorMask(bool r, bool g, bool b, bool a);
  void ClearColor(float r, float g, float b, float a);
  void ClearDepth(double depth);
  void Multisample(bool enable);
  void DepthRange(float nearZ, float farZ);

 private:
  void ActiveUnit(int unit);

  static constexpr int kUnits = 4;
  bool valid_ = false;
  GLuint program_ = 0, vao_ = 0, fbo_ = 0;
  int activeUnit_ = 0;
  GLuint textures_[kUnits] = {}, samplers_[kUnits] = {};
  GLint vx_ = 0, vy_ = 0;
  GLsizei vw_ = 0, vh_ = 0;
  bool blend_ = false, depthTest_ = false, depthMask_ = true, cull_ = false, scissor_ = false;
  bool multisample_ = true;
  GLenum blendSrc_ = GL_ONE, blendDst_ = GL_ZERO, depthFunc_ = GL_LESS, cullFace_ = GL_BACK;
  GLint sx_ = 0, sy_ = 0;
  GLsizei sw_ = 0, sh_ = 0;
  unsigned colorMask_ = 0xF;
  float clear_[4] = {};
  double clearDepth_ = 1.0;
  float depthNear_ = 0.0f, depthFar_ = 1.0f;
};
