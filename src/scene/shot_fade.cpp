#include "scene/shot_fade.h"

#include "gfx/buffer_pool.h"
#include "math/vertex_types.h"
#include "platform/d3dx8/d3dx8.h"
#include "scene/scene_context.h"

ShotFade::ShotFade()
    : enabled(false),
      alpha(0.0f),
      speed(20.0f),
      direction(true),
      quad(-1),
      texture(nullptr),
      depth(nullptr),
      red(255),
      green(255),
      blue(255),
      targetRequested_(false),
      colourFormat_(D3DFMT_UNKNOWN),
      depthFormat_(D3DFMT_UNKNOWN) {}

void ShotFade::CreateFadeTarget(IDirect3DDevice8* device, BufferPool& buffers,
                                D3DFORMAT colourFormat, D3DFORMAT depthFormat) {
  targetRequested_ = true;
  colourFormat_ = colourFormat;
  depthFormat_ = depthFormat;
  enabled = false;

  UINT size = kFadeTargetSize;
  D3DCAPS8 caps{};
  if (SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth < size)
    size = caps.MaxTextureWidth;
  if (FAILED(D3DXCreateTexture(device, size, size, 1, D3DUSAGE_RENDERTARGET, colourFormat,
                               D3DPOOL_DEFAULT, &texture))) {
    texture = nullptr;
    return;
  }
  if (FAILED(device->CreateDepthStencilSurface(size, size, depthFormat, D3DMULTISAMPLE_NONE,
                                               &depth))) {
    depth = nullptr;
    texture->Release();  // a half-made target is of no use to anyone
    texture = nullptr;
    return;
  }
  enabled = true;

  if (quad == -1) buffers.CreateVB(quad, kScreenVertexFormat, 4);
  auto* corners = static_cast<ScreenVertex*>(buffers.LockVB(quad));
  if (corners) {
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
      corners[i] = ScreenVertex(Vec3(0.0f, 0.0f, 0.99f), 0.5f, 0xFFFFFFFF, uv[i][0], uv[i][1]);
    buffers.UnlockVB(quad);
  }
}

void ShotFade::ReleaseFadeTarget() {
  if (texture) texture->Release();
  if (depth) depth->Release();
  texture = nullptr;
  depth = nullptr;
  enabled = false;
}

void ShotFade::RestoreFadeTarget(IDirect3DDevice8* device, BufferPool& buffers) {
  if (!targetRequested_) return;
  ReleaseFadeTarget();
  CreateFadeTarget(device, buffers, colourFormat_, depthFormat_);
}

// The start value depends on direction, so direction has to be set before this call.
void ShotFade::StartFade() { alpha = direction ? 0.0f : 255.0f; }

void ShotFade::UpdateFade(float dt) {
  if (!enabled) return;
  if (direction) {
    alpha += dt * speed;
    if (alpha > 255.0f) alpha = 255.0f;
  } else {
    alpha -= dt * speed;
    if (alpha < 0.0f) alpha = 0.0f;
  }
}

void ShotFade::DrawFade(IDirect3DDevice8* device, const SceneContext& scene) {
  if (!enabled) return;
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  DWORD opacity = static_cast<DWORD>(static_cast<int>(alpha)) & 0xFF;
  // Darken the frame by the captured frame's opacity ...
  scene.buffers.WriteScreenQuad(quad, 0.0f, 0.0f, 1.0f, 1.0f, (opacity << 24) + 0xFFFFFF, 0.0f,
                                0.0f, 1.0f, 1.0f);
  device->SetVertexShader(kScreenVertexFormat);
  scene.buffers.BindVB(0, quad);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // ... then add the captured frame weighted by it.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  DWORD colour = (opacity << 24) + (DWORD(red) << 16) + (DWORD(green) << 8) + DWORD(blue);
  scene.buffers.WriteScreenQuad(quad, 0.0f, 0.0f, 1.0f, 1.0f, colour, 0.0f, 0.0f, 1.0f, 1.0f);
  device->SetTexture(0, texture);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
}
