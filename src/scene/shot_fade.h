#pragma once
// The cross-fade that hides every change of camera shot: the old view is captured into a
// render-target texture and faded out over the new one.

#include <cstdint>

#include "platform/d3d8/d3d8.h"

class BufferPool;
struct SceneContext;

constexpr UINT kFadeTargetSize = 1024;

class ShotFade {
 public:
  ShotFade();

  // Creates the square render target (1024, or the device's widest texture if smaller), its
  // depth surface and the screen quad in `buffers`. The formats are kept for RestoreFadeTarget.
  void CreateFadeTarget(IDirect3DDevice8* device, BufferPool& buffers, D3DFORMAT colourFormat,
                        D3DFORMAT depthFormat);
  // The target and depth surface live in the default pool: released before a device reset ...
  void ReleaseFadeTarget();
  // ... and created again after it (nothing happens when CreateFadeTarget never ran).
  void RestoreFadeTarget(IDirect3DDevice8* device, BufferPool& buffers);

  void StartFade();
  void UpdateFade(float dt);
  // Inside the frame's scene, after the scene was drawn, with alpha blending enabled.
  void DrawFade(IDirect3DDevice8* device, const SceneContext& scene);

  bool enabled;
  float alpha;
  float speed;
  bool direction;  // true: fading in toward 255; false: fading out toward 0
  int32_t quad;    // BufferPool handle of 4 ScreenVertex; -1 until created
  IDirect3DTexture8* texture;
  IDirect3DSurface8* depth;
  uint8_t red, green, blue;

 private:
  bool targetRequested_;
  D3DFORMAT colourFormat_;
  D3DFORMAT depthFormat_;
};
