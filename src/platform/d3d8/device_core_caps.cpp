#include "platform/d3d8/device_core_caps.h"

D3DCAPS8 DeviceCapsTable(const DeviceLimits& limits) {
  D3DCAPS8 c{};
  c.DeviceType = D3DDEVTYPE_HAL;
  c.DevCaps = D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TLVERTEXVIDEOMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_HWRASTERIZATION |
              D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  c.MaxTextureWidth = c.MaxTextureHeight = limits.maxTextureSize;
  // The fixed-function emulation runs two texture stages and one light.
  c.MaxTextureBlendStages = 2;
  c.MaxSimultaneousTextures = 2;
  c.MaxActiveLights = 1;
  c.MaxStreams = 1;
  c.MaxStreamStride = 255;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFF;  // 16-bit indices only
  c.VertexShaderVersion = D3DVS_VERSION(1, 1);
  c.MaxVertexShaderConst = 96;
  c.PixelShaderVersion = D3DPS_VERSION(0, 0);
  c.MaxPointSize = 1.0f;  // no point sprites: a point is one pixel
  c.MaxAnisotropy = limits.maxAnisotropy;
  return c;
}
