/*
 * Puts a finished offscreen frame into the window's framebuffer, either by a flipped blit or by
 * drawing three vertices with a program that samples the frame and a 256 x 1 gamma texture.
 * Initialise makes the GL objects, UpdateGamma then fills the texture and decides identity_, and
 * Draw picks its path from identity_ and the two sizes.
 */
#include "platform/d3d8/gl/gl_present_pass.h"

#include "platform/d3d8/gl/fixed_function_glsl.h"
#include "platform/d3d8/gl/gl_counters.h"

namespace {

// An 8-bit display shows the high byte of a ramp entry, so the identity ramp is 256 x i (as
// the saver's own identity and 100 % gamma write it), not 257 x i.
int RampLevel(WORD entry) { return entry >> 8; }

// True when the ramp maps every 8-bit level to itself, so presenting needs no lookup.
bool RampIsIdentity(const D3DGAMMARAMP& ramp) {
  for (int i = 0; i < 256; ++i) {
    for (const WORD* channel : {ramp.red, ramp.green, ramp.blue}) {
      // Only the high byte counts: 0x8000 and 0x80FF both give 128. A 257 x i ramp passes too, as
      // 65535 >> 8 is 255.
      if (RampLevel(channel[i]) != i) return false;
    }
  }
  return true;
}

}  // namespace

bool GlPresentPass::Initialise(GlProgramCache& programs) {
  GLC(glGenVertexArrays(1, &vao_));
  const GLuint vs = GlProgramCache::CompileShader(GL_VERTEX_SHADER, PresentVertexGlsl());
  const GLuint fs = GlProgramCache::CompileShader(GL_FRAGMENT_SHADER, PresentFragmentGlsl());
  if (vs == 0 || fs == 0) return false;
  GlProgram present;
  const bool linked = programs.Link(vs, fs, present);
  GLC(glDeleteShader(vs));
  GLC(glDeleteShader(fs));
  if (!linked) return false;
  program_ = present.program;
  cache_.UseProgram(program_);
  // Units 2 and 3 stay clear of 0 and 1, which Link gives to uTex0 and uTex1. glUniform1i writes
  // to the program in use, so UseProgram has to come first.
  GLC(glUniform1i(glGetUniformLocation(program_, "uFrame"), 2));
  GLC(glUniform1i(glGetUniformLocation(program_, "uGamma"), 3));
  GLC(glGenTextures(1, &gammaTexture_));
  cache_.SelectTexture(3, gammaTexture_);
  // Only storage is made here; the texels are undefined until the first UpdateGamma, which runs in
  // full because dirty_ starts out true.
  GLC(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr));
  GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
  GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
  GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
  GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
  return true;
}

void GlPresentPass::UpdateGamma(const D3DGAMMARAMP& ramp) {
  if (!dirty_) return;
  dirty_ = false;
  identity_ = RampIsIdentity(ramp);
  GLubyte rgb[256 * 3];
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = static_cast<GLubyte>(RampLevel(ramp.red[i]));
    rgb[3 * i + 1] = static_cast<GLubyte>(RampLevel(ramp.green[i]));
    rgb[3 * i + 2] = static_cast<GLubyte>(RampLevel(ramp.blue[i]));
  }
  cache_.SelectTexture(3, gammaTexture_);
  GLC(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
  GLC(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb));
}

void GlPresentPass::Draw(int width, int height, GLsizei frameWidth, GLsizei frameHeight,
                         GLuint frameFbo, GLuint frameTexture) {
  if (identity_ && width == frameWidth && height == frameHeight) {
    // Same size and an identity ramp: a copy shows the frame, flipped to the window's rows.
    cache_.Scissor(false);
    GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo));
    GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    // The destination's y runs from frameHeight down to 0, which turns the picture over: in a
    // 480-row frame, row 0 (the top) lands on row 479, the window's top row in GL.
    GLC(glBlitFramebuffer(0, 0, frameWidth, frameHeight, 0, frameHeight, frameWidth, 0,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST));
    // The two binds above went round cache_, so GL and the cache are both brought back to
    // framebuffer 0 before returning.
    GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    cache_.BindFramebuffer(0);
    GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    return;
  }
  cache_.BindFramebuffer(0);
  cache_.Viewport(0, 0, width, height);
  cache_.Scissor(false);
  cache_.Blend(false);
  cache_.DepthTest(false);
  cache_.Cull(false);
  cache_.ColorMask(true, true, true, true);
  cache_.UseProgram(program_);
  cache_.BindTexture(2, frameTexture);
  // With sampler object 0 the texture's own parameters apply; a sampler left on unit 3 would
  // override the gamma texture's nearest filtering.
  cache_.BindSampler(2, 0);
  cache_.BindTexture(3, gammaTexture_);
  cache_.BindSampler(3, 0);
  // This class sets up no attribute arrays in vao_, but a core profile context still needs a
  // vertex array object bound to draw.
  cache_.BindVertexArray(vao_);
  GLC(glDrawArrays(GL_TRIANGLES, 0, 3));
}

void GlPresentPass::Release() {
  if (program_ != 0) GLC(glDeleteProgram(program_));
  if (vao_ != 0) GLC(glDeleteVertexArrays(1, &vao_));
  if (gammaTexture_ != 0) GLC(glDeleteTextures(1, &gammaTexture_));
  // Zeroed names make a second Release do nothing.
  program_ = vao_ = gammaTexture_ = 0;
}
