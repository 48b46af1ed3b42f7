#pragma once
// The scene drawn smaller than the back buffer (the render scale) and brought up to its size.
// While the scene phase lasts, draws aimed at the back buffer land in the scene target. After
// it the scene reaches the back buffer only where something is drawn over it, tile by tile
// (UpscaledTiles); the present filters the rest straight into the window.

#include <epoxy/gl.h>

#include <vector>

#include "platform/d3d8/d3d8_types.h"
#include "platform/d3d8/gl/gl_framebuffers.h"
#include "platform/d3d8/gl/gl_state_cache.h"
#include "platform/d3d8/gl/upscaled_tiles.h"

class GlDevice;
class GlSurface;

// The pixels of the back buffer a draw into `viewport` may touch: the viewport with a pixel of
// margin for the rasteriser's rounding, cut down to the screen positions of `count`
// pre-transformed `vertices` of `stride` bytes where they are given (null: anywhere in the
// viewport) and finite. A point's size would not be seen in its position: points take the
// viewport.
PixelRect OverlayDrawArea(const D3DVIEWPORT8& viewport, bool pretransformed, D3DPRIMITIVETYPE type,
                          const BYTE* vertices, UINT count, UINT stride);

class GlScaledScene {
 public:
  GlScaledScene(GlStateCache& cache, GlFramebuffers& framebuffers)
      : cache_(cache), framebuffers_(framebuffers) {}

  // Makes (or keeps, when the size is the same) a target of `scale` of `backBuffer`'s size, with
  // a depth surface where the device has `autoDepth`. False, keeping nothing, when GL cannot
  // draw into it.
  bool Prepare(GlDevice* device, GlSurface* backBuffer, GlSurface* autoDepth, float scale);
  void Destroy();
  bool Ready() const { return color_ != nullptr; }
  GlSurface* Color() const { return color_; }
  GlSurface* Depth() const { return depth_; }

  // A rectangle of the back buffer in the scene target's pixels: scaled edges, so neighbouring
  // rectangles still meet.
  void ToScene(LONG x, LONG y, LONG w, LONG h, GLint* out) const;

  // The scene phase ended with the scene here: none of it is in the back buffer yet.
  void Hold();
  bool Held() const { return held_; }
  // Fills the back buffer from the scene under `area` (where it has not already).
  void UpscaleArea(const PixelRect& area);
  // Fills the rest of the back buffer; the scene is held no more.
  void UpscaleRest();
  // The held scene straight into the window of the back buffer's size: filtered up and flipped
  // to the window's rows in one blit, then the tiles the overlay drew on copied over it. The
  // same pixels as filling the back buffer and copying all of it, for one full-size pass less.
  // False (nothing done) when no scene is held or the window's size differs.
  bool PresentToWindow(int width, int height);
  // After a present: the back buffer's contents are undefined, nothing is held.
  void Drop() { held_ = false; }

 private:
  // Fills `rects` of the back buffer from the scene target, each pixel filtered as one blit of
  // the whole target would: the scissor cuts the blit, not its mapping.
  void BlitInto(const std::vector<PixelRect>& rects);

  GlStateCache& cache_;
  GlFramebuffers& framebuffers_;
  GlSurface* backBuffer_ = nullptr;  // the one the target was made for (not held)
  GlSurface* color_ = nullptr;
  GlSurface* depth_ = nullptr;
  bool held_ = false;
  UpscaledTiles upscaled_;
};
