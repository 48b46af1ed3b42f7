#pragma once
// What the scaled-present and render-scale pixel tests draw with: pre-transformed vertices
// (FVF 0x144) and the states that let their diffuse colour reach the target unchanged.

#include "platform/d3d8/d3d8.h"

// Named apart from the program's own screen vertex.
namespace gl_screen_quads {

struct ScreenVertex {  // FVF 0x144
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kScreenFvf = 0x144;

// Unlit, no depth test, no culling, stage 0 passing the diffuse colour and alpha through.
inline void PrepareStates(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
}

}  // namespace gl_screen_quads
