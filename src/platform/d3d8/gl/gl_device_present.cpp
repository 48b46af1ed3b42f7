// The GL device's render scale and present: the scene drawn into the smaller scene target while
// the scene phase lasts, brought up under the overlay as it draws, and the frame shown in the
// window through the present pass.

#include <algorithm>
#include <cstring>

#include "platform/d3d8/gl/gl_counters.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/gl/gl_frame_clock.h"

namespace {

#define COUNT_CALL() (++GlBackendCounters().deviceCalls)

float g_lastRenderScale = 1.0f;

class PresentedFrameImpl final : public GlPresentedFrame {
 public:
  std::vector<std::uint8_t> ReadRgba() const override {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, 0));
    GLC(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GLC(glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data()));
    // GL reads the bottom row first; callers get the top row first.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped(pixels.size());
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(&flipped[y * row], &pixels[(height - 1 - y) * row], row);
    }
    return flipped;
  }
};

}  // namespace

float GlLastRenderScale() { return g_lastRenderScale; }

// ---- render scale ----

bool GlDevice::DrawsScaled() const {
  return scale_ < 1.0f && scenePhase_ && samples_ == 0 && renderTarget_ == backBuffer_ &&
         (depthStencil_ == autoDepth_ || depthStencil_ == nullptr) && scaled_.Ready();
}

GLuint GlDevice::TargetFramebuffer() {
  if (!DrawsScaled()) return framebuffers_.For(renderTarget_, depthStencil_);
  return framebuffers_.For(scaled_.Color(), depthStencil_ != nullptr ? scaled_.Depth() : nullptr);
}

// A rectangle of the back buffer in the pixels of the target drawn to.
void GlDevice::TargetRect(LONG x, LONG y, LONG w, LONG h, GLint* out) const {
  if (!DrawsScaled()) {
    out[0] = x, out[1] = y, out[2] = w, out[3] = h;
    return;
  }
  scaled_.ToScene(x, y, w, h, out);
}

bool GlDevice::PrepareSceneTarget() {
  return scaled_.Prepare(this, backBuffer_, autoDepth_, scale_);
}

// The scene phase ends (the overlay begins, or the frame is presented). A scaled scene stays
// in its target for now: nothing of the back buffer holds it yet. (Without the direct present
// all of it is filtered into the back buffer here.)
void GlDevice::EndScenePhase() {
  if (DrawsScaled()) {
    scaled_.Hold();
    if (!d3d_->Options().directScaledPresent) scaled_.UpscaleRest();
  }
  scenePhase_ = false;
  ++viewportVersion_;
}

void GlDevice::PrepareOverlayDraw(D3DPRIMITIVETYPE type, const BYTE* vertices, UINT count,
                                  UINT stride) {
  if (!scaled_.Held() || renderTarget_ != backBuffer_) return;
  scaled_.UpscaleArea(
      OverlayDrawArea(core_.Viewport(), core_.Pretransformed(), type, vertices, count, stride));
}

void GlDevice::BeginScreenOverlay() {
  MakeCurrent();
  EndScenePhase();
}

// After a Present: the frame's cost picks the next frame's scale.
void GlDevice::EndFrameScale() {
  g_lastRenderScale = scale_;
  const double now = GlWallMs();
  const double cpu = GlProcessCpuMs();
  if (adaptiveScale_ && frameStartMs_ >= 0.0 && lastCpuMs_ >= 0.0) {
    const double cost = std::max(now - frameStartMs_, cpu - lastCpuMs_);
    scale_ = scaleChooser_.AddFrame(cost);
  }
  lastCpuMs_ = cpu;
  frameStartMs_ = -1.0;
  scaled_.Drop();  // the back buffer's contents are undefined after a present
  scenePhase_ = true;
  ++viewportVersion_;
  if (scale_ < 1.0f && samples_ == 0 && !PrepareSceneTarget()) scale_ = 1.0f;
}

// ---- presentation ----

void GlDevice::ResolveBackBuffer() {
  if (samples_ == 0) return;
  const GLsizei w = static_cast<GLsizei>(parameters_.BackBufferWidth);
  const GLsizei h = static_cast<GLsizei>(parameters_.BackBufferHeight);
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers_.For(backBuffer_, autoDepth_)));
  GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_));
  cache_.Scissor(false);
  GLC(glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST));
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  cache_.BindFramebuffer(0);
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
}

std::vector<std::uint8_t> GlDevice::ReadBackBuffer() {
  MakeCurrent();
  scaled_.UpscaleRest();
  ResolveBackBuffer();
  const UINT w = parameters_.BackBufferWidth, h = parameters_.BackBufferHeight;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  cache_.BindFramebuffer(samples_ > 0 ? resolveFbo_ : framebuffers_.For(backBuffer_, autoDepth_));
  GLC(glPixelStorei(GL_PACK_ALIGNMENT, 1));
  GLC(glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA,
                   GL_UNSIGNED_BYTE, pixels.data()));
  return pixels;  // rows are stored top first already
}

void GlDevice::DrawPresentPass(int width, int height) {
  const GLuint frameFbo = samples_ > 0 ? resolveFbo_ : framebuffers_.For(backBuffer_, autoDepth_);
  const GLuint frameTexture = samples_ > 0 ? resolveTexture_ : backBuffer_->ColorTexture();
  present_.Draw(width, height, static_cast<GLsizei>(parameters_.BackBufferWidth),
                static_cast<GLsizei>(parameters_.BackBufferHeight), frameFbo, frameTexture);
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  COUNT_CALL();
  if (core_.InScene()) return D3DERR_INVALIDCALL;
  if (WindowUnusable()) {
    cooperative_ = D3DERR_DEVICELOST;
    return D3DERR_DEVICELOST;
  }
  if (cooperative_ != D3D_OK) return D3DERR_DEVICELOST;
  MakeCurrent();
  if (scenePhase_) EndScenePhase();  // no overlay was drawn
  ResolveBackBuffer();
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  present_.UpdateGamma(core_.GammaRamp());
  // A held scene goes straight to the window where no gamma lookup is needed.
  if (!present_.Identity() || !scaled_.PresentToWindow(width, height)) {
    scaled_.UpscaleRest();
    DrawPresentPass(width, height);
  }
  const GlBackendOptions& options = d3d_->Options();
  if (options.presentObserver) {
    PresentedFrameImpl frame;
    frame.width = static_cast<UINT>(width);
    frame.height = static_cast<UINT>(height);
    options.presentObserver(frame);
    cache_.BindFramebuffer(0);
  }
  SDL_GL_SwapWindow(window_);
  if (options.headless) GLC(glFinish());
  ++GlBackendCounters().frames;
  EndFrameScale();
  return D3D_OK;
}
