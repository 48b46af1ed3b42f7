/*
 * Supplies the values a device starts from: render states, texture-stage states, the identity
 * matrix, the default light and a linear gamma ramp. DeviceCore::ResetStates copies the two state
 * tables over its own arrays, so whatever is set here also returns on each reset. The ramp is
 * taken only by the DeviceCore constructor. Render states are stored as DWORDs, so those that are
 * really floats pass through FloatAsState, and StateAsFloat reads them back.
 */
#include "platform/d3d8/device_state_defaults.h"

#include <cstring>

float StateAsFloat(DWORD value) {
  float f;
  std::memcpy(&f, &value, sizeof f);
  return f;
}

// Copies the bits rather than converting the number: 1.0f becomes 0x3F800000, where a cast would
// give 1. memcpy does this without breaking the aliasing rules.
DWORD FloatAsState(float value) {
  DWORD d;
  std::memcpy(&d, &value, sizeof d);
  return d;
}

void FillDefaultRenderStates(DWORD (&s)[kRenderStateCount], bool autoDepthStencil) {
  // Clears the whole array first, so states not listed below, and unused numbers between them,
  // read as 0.
  for (DWORD& v : s) v = 0;
  // Depth testing starts on only when the device makes its own depth buffer; otherwise the program
  // must turn it on.
  s[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  s[D3DRS_FILLMODE] = D3DFILL_SOLID;
  s[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  s[D3DRS_ZWRITEENABLE] = TRUE;
  s[D3DRS_ALPHATESTENABLE] = FALSE;
  s[D3DRS_LASTPIXEL] = TRUE;
  // ONE and ZERO write the source colour unchanged, so turning blending on alone alters nothing.
  s[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  s[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  s[D3DRS_CULLMODE] = D3DCULL_CCW;
  s[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  s[D3DRS_ALPHAREF] = 0;
  s[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  s[D3DRS_DITHERENABLE] = FALSE;
  s[D3DRS_ALPHABLENDENABLE] = FALSE;
  s[D3DRS_FOGENABLE] = FALSE;
  s[D3DRS_SPECULARENABLE] = FALSE;
  s[D3DRS_FOGCOLOR] = 0;
  s[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
  s[D3DRS_FOGSTART] = FloatAsState(0.0f);
  s[D3DRS_FOGEND] = FloatAsState(1.0f);
  s[D3DRS_FOGDENSITY] = FloatAsState(1.0f);
  s[D3DRS_STENCILFAIL] = 1;  // KEEP
  s[D3DRS_STENCILZFAIL] = 1;
  s[D3DRS_STENCILPASS] = 1;
  s[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  s[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
  s[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  s[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  s[D3DRS_CLIPPING] = TRUE;
  s[D3DRS_LIGHTING] = TRUE;
  s[D3DRS_AMBIENT] = 0;
  s[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
  s[D3DRS_COLORVERTEX] = TRUE;
  s[D3DRS_LOCALVIEWER] = TRUE;
  s[D3DRS_NORMALIZENORMALS] = FALSE;
  s[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  s[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  s[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  s[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  s[D3DRS_POINTSIZE] = FloatAsState(1.0f);
  s[D3DRS_POINTSCALE_A] = FloatAsState(1.0f);
  s[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  s[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  s[D3DRS_POINTSIZE_MAX] = FloatAsState(64.0f);
  // One bit for each of red, green, blue and alpha.
  s[D3DRS_COLORWRITEENABLE] = 0xF;
  s[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
}

DWORD DefaultTextureStageState(DWORD stage, DWORD type) {
  switch (type) {
    // A disabled colour operation ends the chain of stages, so by default only stage 0 has an
    // effect.
    case D3DTSS_COLOROP: return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP: return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1: return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2: return D3DTA_CURRENT;
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG: return D3DTA_CURRENT;
    // Each stage starts with the coordinate set of its own number.
    case D3DTSS_TEXCOORDINDEX: return stage;
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW: return D3DTADDRESS_WRAP;
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER: return D3DTEXF_POINT;
    case D3DTSS_MIPFILTER: return D3DTEXF_NONE;
    case D3DTSS_MAXANISOTROPY: return 1;
    case D3DTSS_TEXTURETRANSFORMFLAGS: return D3DTTFF_DISABLE;
    default: return 0;
  }
}

void FillDefaultTextureStageStates(DWORD (&states)[kMaxTextureStages][kTextureStageStateCount]) {
  for (DWORD stage = 0; stage < kMaxTextureStages; ++stage) {
    // Starts at 0, a type that KnownTextureStageState refuses, because StageState can still read
    // that entry.
    for (DWORD type = 0; type < kTextureStageStateCount; ++type) {
      states[stage][type] = DefaultTextureStageState(stage, type);
    }
  }
}

D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

D3DLIGHT8 DefaultLight() {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  // Must not be all zero, or UsableLight would refuse this light when a caller passes it back to
  // SetLight.
  light.Direction = {0.0f, 0.0f, 1.0f};
  return light;
}

D3DGAMMARAMP IdentityGammaRamp() {
  D3DGAMMARAMP ramp{};
  for (int i = 0; i < 256; ++i) {
    // 257 is 65535 / 255, so the ramp spans the full 16 bits: 0 gives 0, 128 gives 32896 and 255
    // gives 65535. Multiplying by 256 would stop at 65280.
    const WORD v = static_cast<WORD>(i * 257);
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
  }
  return ramp;
}
