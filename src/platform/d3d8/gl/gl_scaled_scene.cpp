/*
 * Keeps a scaled colour target, and a depth target where one is wanted, for drawing the scene at
 * another size than the back buffer. Prepare makes the targets, ToScene converts rectangles into
 * them, and Hold marks the scene as finished but not yet copied. From then on UpscaleArea copies
 * only the tiles an overlay is about to touch. The frame ends either with UpscaleRest, which fills
 * what remains, or with PresentToWindow, which goes to the window directly. The blits bind
 * framebuffers outside the state cache and bring it back in step before returning.
 */
#include "platform/d3d8/gl/gl_scaled_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/gl/gl_counters.h"
#include "platform/d3d8/gl/gl_objects.h"

PixelRect OverlayDrawArea(const D3DVIEWPORT8& viewport, bool pretransformed, D3DPRIMITIVETYPE type,
                          const BYTE* vertices, UINT count, UINT stride) {
  // A triangle is clipped to its viewport; a pixel of margin for the rasteriser's rounding.
  PixelRect area{static_cast<int>(viewport.X) - 1, static_cast<int>(viewport.Y) - 1,
                 static_cast<int>(viewport.X + viewport.Width) + 1,
                 static_cast<int>(viewport.Y + viewport.Height) + 1};
  // Vertices that still need transforming have no screen position to measure, so they take the
  // whole viewport.
  if (!pretransformed || vertices == nullptr || count == 0 || stride < 2 * sizeof(float) ||
      type == D3DPT_POINTLIST) {
    return area;
  }
  float lo[2] = {HUGE_VALF, HUGE_VALF}, hi[2] = {-HUGE_VALF, -HUGE_VALF};
  bool finite = true;
  for (UINT i = 0; i < count && finite; ++i) {
    float xy[2];
    std::memcpy(xy, vertices + static_cast<std::size_t>(i) * stride, sizeof xy);
    for (int k = 0; k < 2; ++k) {
      // The bound keeps the later casts to int in range. One NaN, infinite or huge coordinate ends
      // the loop and leaves the viewport area in force.
      finite = finite && std::isfinite(xy[k]) && std::fabs(xy[k]) < 1e7f;
      lo[k] = std::min(lo[k], xy[k]);
      hi[k] = std::max(hi[k], xy[k]);
    }
  }
  if (finite) {
    // A vertex at (x, y) sits on that pixel's centre: the pixels covered lie within a pixel of
    // the positions.
    area.x0 = std::max(area.x0, static_cast<int>(std::floor(lo[0])) - 1);
    area.y0 = std::max(area.y0, static_cast<int>(std::floor(lo[1])) - 1);
    area.x1 = std::min(area.x1, static_cast<int>(std::ceil(hi[0])) + 2);
    area.y1 = std::min(area.y1, static_cast<int>(std::ceil(hi[1])) + 2);
  }
  return area;
}

bool GlScaledScene::Prepare(GlDevice* device, GlSurface* backBuffer, GlSurface* autoDepth,
                            float scale) {
  const D3DSURFACE_DESC& back = backBuffer->Desc();
  // For a 640x480 back buffer and a scale of 0.75 this gives 480x360. The floor of 1 keeps a tiny
  // scale from asking for an empty surface.
  const UINT w = std::max<UINT>(1, static_cast<UINT>(std::lround(back.Width * scale)));
  const UINT h = std::max<UINT>(1, static_cast<UINT>(std::lround(back.Height * scale)));
  if (color_ != nullptr && backBuffer_ == backBuffer && color_->Desc().Width == w &&
      color_->Desc().Height == h) {
    return true;
  }
  Destroy();
  backBuffer_ = backBuffer;
  D3DSURFACE_DESC desc = back;
  desc.Width = w;
  desc.Height = h;
  // GL refuses to resize in a blit when either side is multisampled, and this target is blitted to
  // another size, so it has a single sample.
  desc.MultiSampleType = D3DMULTISAMPLE_NONE;
  desc.Size = FormatLevelSize(desc.Format, w, h);
  color_ = new GlSurface(device, desc, nullptr, 0);
  color_->Allocate();
  if (autoDepth != nullptr) {
    D3DSURFACE_DESC depth = autoDepth->Desc();
    depth.Width = w;
    depth.Height = h;
    depth.MultiSampleType = D3DMULTISAMPLE_NONE;
    depth_ = new GlSurface(device, depth, nullptr, 0);
    depth_->Allocate();
  }
  // The first framebuffer is for drawing the scene, the second, without depth, for the blits.
  // Making both here reveals a failure before anything is drawn.
  if (framebuffers_.For(color_, depth_) == 0 || framebuffers_.For(color_, nullptr) == 0) {
    Destroy();
    return false;
  }
  return true;
}

void GlScaledScene::Destroy() {
  held_ = false;
  for (GlSurface** surface : {&color_, &depth_}) {
    if (*surface == nullptr) continue;
    // Framebuffers are looked up by surface, so they go before the reference that may be the
    // surface's last.
    framebuffers_.DropOf(*surface);
    (*surface)->Release();
    *surface = nullptr;
  }
}

// Rounds the edges, not the size. At a scale of 0.75, x 10 and width 5 give edges 8 and 11, so the
// width is 3, and a neighbour starting at 15 begins at 11 too. Needs a prepared target.
void GlScaledScene::ToScene(LONG x, LONG y, LONG w, LONG h, GLint* out) const {
  const double sx = static_cast<double>(color_->Desc().Width) / backBuffer_->Desc().Width;
  const double sy = static_cast<double>(color_->Desc().Height) / backBuffer_->Desc().Height;
  const auto edge = [](LONG v, double s) { return static_cast<GLint>(std::lround(v * s)); };
  out[0] = edge(x, sx);
  out[1] = edge(y, sy);
  out[2] = edge(x + w, sx) - out[0];
  out[3] = edge(y + h, sy) - out[1];
}

// Needs a successful Prepare. Reset clears the claimed tiles, so the whole back buffer counts as
// unfilled.
void GlScaledScene::Hold() {
  held_ = true;
  upscaled_.Reset(static_cast<int>(backBuffer_->Desc().Width),
                  static_cast<int>(backBuffer_->Desc().Height));
}

void GlScaledScene::BlitInto(const std::vector<PixelRect>& rects) {
  if (rects.empty()) return;
  const GLint sw = static_cast<GLint>(color_->Desc().Width);
  const GLint sh = static_cast<GLint>(color_->Desc().Height);
  const GLint w = static_cast<GLint>(backBuffer_->Desc().Width);
  const GLint h = static_cast<GLint>(backBuffer_->Desc().Height);
  // Both looked up first: making a framebuffer binds it, which would undo a binding made before.
  const GLuint from = framebuffers_.For(color_, nullptr);
  const GLuint to = framebuffers_.For(backBuffer_, nullptr);
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, from));
  GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to));
  cache_.Scissor(true);
  for (const PixelRect& r : rects) {
    cache_.ScissorRect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    // Each blit maps the full target onto the full back buffer, and the scissor limits what is
    // written. Blitting sub-rectangles instead would round the source edges and could show seams
    // between tiles.
    GLC(glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR));
  }
  cache_.Scissor(false);
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  // The binds above went past the cache, which may still record another framebuffer. This brings
  // its record to 0 as well.
  cache_.BindFramebuffer(0);
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
}

// Call before drawing the overlay, because the blit replaces what is in those tiles. Claim leaves
// out tiles already filled, so earlier overlay pixels there survive.
void GlScaledScene::UpscaleArea(const PixelRect& area) {
  if (held_) BlitInto(upscaled_.Claim(area));
}

void GlScaledScene::UpscaleRest() {
  if (!held_) return;
  BlitInto(upscaled_.ClaimAll());
  held_ = false;
}

bool GlScaledScene::PresentToWindow(int width, int height) {
  const GLint w = static_cast<GLint>(backBuffer_ != nullptr ? backBuffer_->Desc().Width : 0);
  const GLint h = static_cast<GLint>(backBuffer_ != nullptr ? backBuffer_->Desc().Height : 0);
  if (!held_ || width != w || height != h) return false;
  const GLint sw = static_cast<GLint>(color_->Desc().Width);
  const GLint sh = static_cast<GLint>(color_->Desc().Height);
  const GLuint scene = framebuffers_.For(color_, nullptr);
  const GLuint back = framebuffers_.For(backBuffer_, nullptr);
  // A scissor left on by earlier draws would cut the blits into the window too.
  cache_.Scissor(false);
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, scene));
  GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
  // The target rows run from h to 0, which turns the picture upside down for the window, whose row
  // 0 is at the bottom.
  GLC(glBlitFramebuffer(0, 0, sw, sh, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR));
  const std::vector<PixelRect> drawn = upscaled_.Claimed();
  if (!drawn.empty()) {
    GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, back));
    for (const PixelRect& r : drawn)
      GLC(glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, h - r.y0, r.x1, h - r.y1,
                            GL_COLOR_BUFFER_BIT, GL_NEAREST));
  }
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  cache_.BindFramebuffer(0);
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  return true;
}
