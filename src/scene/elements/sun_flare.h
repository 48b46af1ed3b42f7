#pragma once
// The sun's glow and the lens flare drawn when the camera faces it.

#include <cstdint>

#include "gfx/texture_store.h"
#include "platform/d3d8/d3d8.h"

struct SceneContext;

struct FlareElement {
  float position;  // along the line through the screen centre
  int32_t texture;
  float size;
  int32_t red, green, blue;
};

class SunFlare {
 public:
  SunFlare();
  ~SunFlare();
  SunFlare(const SunFlare&) = delete;
  SunFlare& operator=(const SunFlare&) = delete;

  void CreateSunQuad(IDirect3DDevice8* device);
  void LoadSunTextures(TextureStore& store);
  void DrawSun(IDirect3DDevice8* device, const SceneContext& scene, float brightness);
  void DrawSunFlare(IDirect3DDevice8* device, const SceneContext& scene, float brightness);

  float azimuth;
  float elevation;
  float distance;
  IDirect3DVertexBuffer8* quadBuffer;  // four ScreenVertex; null until created
  TextureRecord textures[4];
  FlareElement elements[6];
  float baseSize;
  float sizeGrowth;
  float growthCone;
  float visibleCone;
  int32_t glowRed, glowGreen, glowBlue;
  float sunAngle;  // work value of the last draw: degrees between the view axis and the sun

  // Where the sun lies on screen this frame, in viewport fractions, and the glow's height.
  // False when it is behind the camera or outside the visible cone.
  bool LocateSun(IDirect3DDevice8* device, float* screenX, float* screenY, float* glowSize);

 private:
  void DrawQuad(IDirect3DDevice8* device, const D3DVIEWPORT8& viewport, float centreX,
                float centreY, float height, DWORD colour);
};
