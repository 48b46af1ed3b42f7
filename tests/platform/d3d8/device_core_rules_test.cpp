// The GL and trace devices keep their state in one device core: the same calls are refused by
// both, both report the same caps, and the trace device is more permissive only where a test
// configures its caps so.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gl_test_device.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/device_state_defaults.h"
#include "platform/d3d8/trace/trace_device.h"
#include "platform/d3d8/trace/trace_environment.h"

namespace {

// Valid parameters for a small device. The reset rules start from them and spoil one field, so
// that field alone explains the refusal. D24X8 has no stencil bits, which matters to the stencil
// clear rule on the trace device.
D3DPRESENT_PARAMETERS TraceParameters() {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 64;
  p.BackBufferHeight = 64;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24X8;
  return p;
}

// Fields not named here stay zero, among them the position, the ambient and specular colours and
// the attenuation factors.
D3DLIGHT8 Light(D3DLIGHTTYPE type, float dx, float dy, float dz) {
  D3DLIGHT8 light{};
  light.Type = type;
  light.Diffuse = {1, 1, 1, 0};
  light.Direction = {dx, dy, dz};
  light.Range = 10;
  return light;
}

HRESULT SetLight(IDirect3DDevice8* d, const D3DLIGHT8& light) { return d->SetLight(0, &light); }

// Runs `steps` with a 28-byte-stride vertex buffer (FVF 0x144, two vertices) made for them.
HRESULT WithBuffer(IDirect3DDevice8* d,
                   const std::function<HRESULT(IDirect3DVertexBuffer8*)>& steps) {
  // 56 bytes are two vertices of 28: four position floats (16), a colour (4) and one texture
  // coordinate pair (8). That is just enough for one line.
  IDirect3DVertexBuffer8* vb = nullptr;
  // E_FAIL differs from both verdicts the table expects, so a buffer that could not be made is not
  // mistaken for a refused call.
  if (FAILED(d->CreateVertexBuffer(56, 0, 0x144, D3DPOOL_MANAGED, &vb))) return E_FAIL;
  const HRESULT hr = steps(vb);
  // Unbinds the buffer before it is released, so that no later rule finds it on stream 0. The
  // verdict was saved first, and the result of this call is not part of it.
  d->SetStreamSource(0, nullptr, 0);
  vb->Release();
  return hr;
}

// One call or short sequence with the verdict both devices must give. The rules run one after
// another on a single device, so a light left on or a scene left open would change the verdict of
// a later rule.
struct Rule {
  const char* what;
  std::function<HRESULT(IDirect3DDevice8*)> call;  // leaves the device as it found it
  HRESULT expected;
};

// Built on first use and shared by the trace and GL tests, which keeps the two devices held to the
// same list.
const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules = {
      {"a directional light",
       [](IDirect3DDevice8* d) { return SetLight(d, Light(D3DLIGHT_DIRECTIONAL, 0, -1, 0)); },
       D3D_OK},
      {"a directional light without direction",
       [](IDirect3DDevice8* d) { return SetLight(d, Light(D3DLIGHT_DIRECTIONAL, 0, 0, 0)); },
       D3DERR_INVALIDCALL},
      {"a spot light without direction",
       [](IDirect3DDevice8* d) { return SetLight(d, Light(D3DLIGHT_SPOT, 0, 0, 0)); },
       D3DERR_INVALIDCALL},
      {"a point light needs no direction",
       [](IDirect3DDevice8* d) { return SetLight(d, Light(D3DLIGHT_POINT, 0, 0, 0)); }, D3D_OK},
      {"a light of no type",
       [](IDirect3DDevice8* d) {
         // The direction is a valid one, so only the type can be the reason for refusal. The
         // defined types are 1 to 3, and the values 0 and 4 test both sides of that range.
         return SetLight(d, Light(static_cast<D3DLIGHTTYPE>(0), 0, -1, 0));
       },
       D3DERR_INVALIDCALL},
      {"a light of an unknown type",
       [](IDirect3DDevice8* d) {
         return SetLight(d, Light(static_cast<D3DLIGHTTYPE>(4), 0, -1, 0));
       },
       D3DERR_INVALIDCALL},
      {"a second light on at once",
       [](IDirect3DDevice8* d) {
         d->LightEnable(0, TRUE);
         // With one active light allowed, light 0 takes the only place. Light 5 needs no clean-up
         // here because the expected outcome is that it stays off.
         const HRESULT hr = d->LightEnable(5, TRUE);
         d->LightEnable(0, FALSE);
         return hr;
       },
       D3DERR_INVALIDCALL},
      {"another light on once the first is off",
       [](IDirect3DDevice8* d) {
         d->LightEnable(0, TRUE);
         d->LightEnable(0, FALSE);
         // Light 5 has not been given to SetLight by any rule, yet enabling it must succeed: an
         // index need not be set before it is switched on.
         const HRESULT hr = d->LightEnable(5, TRUE);
         d->LightEnable(5, FALSE);
         return hr;
       },
       D3D_OK},
      {"a light enabled twice is one light on",
       [](IDirect3DDevice8* d) {
         d->LightEnable(0, TRUE);
         // The second enable must not count again. A device that added one for each call would
         // still count one light after the single disable below and would refuse light 5.
         d->LightEnable(0, TRUE);
         d->LightEnable(0, FALSE);
         const HRESULT hr = d->LightEnable(5, TRUE);
         d->LightEnable(5, FALSE);
         return hr;
       },
       D3D_OK},
      {"whether a light never set is on",
       [](IDirect3DDevice8* d) {
         // Index 9 is used by no other rule. Indices 0 and 5 would not do, since earlier rules
         // have set or enabled them.
         BOOL on = FALSE;
         return d->GetLightEnable(9, &on);
       },
       D3DERR_INVALIDCALL},
      {"a texture transform of a later stage, read back",
       [](IDirect3DDevice8* d) {
         D3DMATRIX m = IdentityMatrix();
         // 0.25 has an exact binary form, so the comparison with == below is reliable.
         m._31 = 0.25f;
         D3DMATRIX back{};
         if (FAILED(d->SetTransform(D3DTS_TEXTURE3, &m)) ||
             FAILED(d->GetTransform(D3DTS_TEXTURE3, &back))) {
           return E_FAIL;
         }
         // Puts the identity back before the verdict is returned, so the offset does not reach
         // later draws.
         const D3DMATRIX identity = IdentityMatrix();
         d->SetTransform(D3DTS_TEXTURE3, &identity);
         return back._31 == 0.25f ? D3D_OK : E_FAIL;
       },
       D3D_OK},
      {"a buffer on stream 0",
       [](IDirect3DDevice8* d) {
         return WithBuffer(
             d, [d](IDirect3DVertexBuffer8* vb) { return d->SetStreamSource(0, vb, 28); });
       },
       D3D_OK},
      {"a buffer on stream 1",
       [](IDirect3DDevice8* d) {
         return WithBuffer(
             d, [d](IDirect3DVertexBuffer8* vb) { return d->SetStreamSource(1, vb, 28); });
       },
       D3DERR_INVALIDCALL},
      {"a buffer without a stride",
       [](IDirect3DDevice8* d) {
         return WithBuffer(
             d, [d](IDirect3DVertexBuffer8* vb) { return d->SetStreamSource(0, vb, 0); });
       },
       D3DERR_INVALIDCALL},
      {"a stride past the largest",
       [](IDirect3DDevice8* d) {
         return WithBuffer(
             d, [d](IDirect3DVertexBuffer8* vb) { return d->SetStreamSource(0, vb, 256); });
       },
       D3DERR_INVALIDCALL},
      {"a buffer shorter than one vertex of its format",
       [](IDirect3DDevice8* d) {
         IDirect3DVertexBuffer8* vb = nullptr;
         // One byte less than the 28 a vertex of this format takes. The pointer starts null and is
         // released if a buffer is made after all, so a failing rule does not leak it.
         const HRESULT hr = d->CreateVertexBuffer(27, 0, 0x144, D3DPOOL_MANAGED, &vb);
         if (vb != nullptr) vb->Release();
         return hr;
       },
       D3DERR_INVALIDCALL},
      {"32-bit indices",
       [](IDirect3DDevice8* d) {
         IDirect3DIndexBuffer8* ib = nullptr;
         // 64 bytes hold a whole number of 32-bit indices, so the refusal is about the format and
         // not the size.
         const HRESULT hr = d->CreateIndexBuffer(64, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib);
         if (ib != nullptr) ib->Release();
         return hr;
       },
       D3DERR_INVALIDCALL},
      {"a state of the last texture stage",
       [](IDirect3DDevice8* d) {
         // Stages 0 to 7 keep state although the caps test below expects only 2 blend stages: what
         // can be stored is wider than what can be drawn with.
         return d->SetTextureStageState(7, D3DTSS_MINFILTER, D3DTEXF_POINT);
       },
       D3D_OK},
      {"a texture stage past the last",
       [](IDirect3DDevice8* d) {
         return d->SetTextureStageState(8, D3DTSS_MINFILTER, D3DTEXF_POINT);
       },
       D3DERR_INVALIDCALL},
      {"texture-stage state 0",
       [](IDirect3DDevice8* d) {
         return d->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(0), 0);
       },
       D3DERR_INVALIDCALL},
      {"a transform state no device keeps",
       [](IDirect3DDevice8* d) {
         const D3DMATRIX m = IdentityMatrix();
         // The value 4 lies between the projection transform (3) and the first texture transform
         // (16), so it names no transform.
         return d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), &m);
       },
       D3DERR_INVALIDCALL},
      {"the last two constant registers",
       [](IDirect3DDevice8* d) {
         const float c[8] = {};
         // Each register is four floats, so the eight zeros fill registers 94 and 95, the last of
         // 96. The next rule starts one later and would reach register 96.
         return d->SetVertexShaderConstant(94, c, 2);
       },
       D3D_OK},
      {"constant registers past the last",
       [](IDirect3DDevice8* d) {
         const float c[8] = {};
         return d->SetVertexShaderConstant(95, c, 2);
       },
       D3DERR_INVALIDCALL},
      {"a clear counting rectangles it lacks",
       [](IDirect3DDevice8* d) { return d->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); },
       D3DERR_INVALIDCALL},
      {"a clear given rectangles it does not count",
       [](IDirect3DDevice8* d) {
         const D3DRECT r{0, 0, 4, 4};
         return d->Clear(0, &r, D3DCLEAR_TARGET, 0, 1.0f, 0);
       },
       D3DERR_INVALIDCALL},
      {"a clear to a depth past 1",
       [](IDirect3DDevice8* d) { return d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0); },
       D3DERR_INVALIDCALL},
      {"a clear of the stencil the depth buffer has no bits for",
       [](IDirect3DDevice8* d) { return d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0); },
       D3D_OK},
      {"a second back buffer",
       [](IDirect3DDevice8* d) {
         IDirect3DSurface8* surface = nullptr;
         // The index counts from 0, so with a single back buffer 1 is already past the end.
         const HRESULT hr = d->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &surface);
         if (surface != nullptr) surface->Release();
         return hr;
       },
       D3DERR_INVALIDCALL},
      {"a back buffer of another kind",
       [](IDirect3DDevice8* d) {
         IDirect3DSurface8* surface = nullptr;
         const HRESULT hr = d->GetBackBuffer(0, static_cast<D3DBACKBUFFER_TYPE>(1), &surface);
         if (surface != nullptr) surface->Release();
         return hr;
       },
       D3DERR_INVALIDCALL},
      {"a reset to a back buffer without width",
       [](IDirect3DDevice8* d) {
         D3DPRESENT_PARAMETERS p = TraceParameters();
         p.BackBufferWidth = 0;
         return d->Reset(&p);
       },
       D3DERR_INVALIDCALL},
      {"a reset to a back buffer of a depth format",
       [](IDirect3DDevice8* d) {
         D3DPRESENT_PARAMETERS p = TraceParameters();
         p.BackBufferFormat = D3DFMT_D16;
         return d->Reset(&p);
       },
       D3DERR_INVALIDCALL},
      {"a draw outside a scene",
       [](IDirect3DDevice8* d) {
         d->SetVertexShader(0x144);
         return WithBuffer(d, [d](IDirect3DVertexBuffer8* vb) {
           // The format, the stream and the vertex range are all valid here, which leaves the
           // missing BeginScene as the only reason for refusal.
           d->SetStreamSource(0, vb, 28);
           return d->DrawPrimitive(D3DPT_LINELIST, 0, 1);
         });
       },
       D3DERR_INVALIDCALL},
      {"a draw of no primitive",
       [](IDirect3DDevice8* d) {
         d->SetVertexShader(0x144);
         d->BeginScene();
         const HRESULT hr = WithBuffer(d, [d](IDirect3DVertexBuffer8* vb) {
           d->SetStreamSource(0, vb, 28);
           return d->DrawPrimitive(D3DPT_LINELIST, 0, 0);
         });
         // The verdict is saved before the scene is closed. Without this call the next BeginScene
         // would find a scene already open.
         d->EndScene();
         return hr;
       },
       D3DERR_INVALIDCALL},
      {"a draw past the end of its buffer",
       [](IDirect3DDevice8* d) {
         d->SetVertexShader(0x144);
         d->BeginScene();
         const HRESULT hr = WithBuffer(d, [d](IDirect3DVertexBuffer8* vb) {
           d->SetStreamSource(0, vb, 28);
           // One line starting at vertex 1 needs vertices 1 and 2, but the buffer holds only 0 and
           // 1.
           return d->DrawPrimitive(D3DPT_LINELIST, 1, 1);
         });
         d->EndScene();
         return hr;
       },
       D3DERR_INVALIDCALL},
  };
  return rules;
}

void ExpectRules(IDirect3DDevice8* device, const char* name) {
  for (const Rule& rule : Rules()) {
    // EXPECT rather than ASSERT, so one broken rule does not hide the others. The message names
    // the device and the rule.
    EXPECT_EQ(rule.call(device), rule.expected) << name << ": " << rule.what;
  }
}

TEST(DeviceCoreRules, TheTraceDeviceRefusesWhatTheShippedDeviceRefuses) {
  // Declared first and therefore destroyed last, after the device and the interface have been
  // released.
  TraceEnvironment trace;
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p = TraceParameters();
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                              &device),
            D3D_OK);
  ExpectRules(device, "trace");
  device->Release();
  d3d->Release();
}

// The core changes a state only once the call's verdict is final: a call the configuration
// fails after every check passed leaves the device as it was.
TEST(DeviceCoreRules, ACallTheConfigurationFailsChangesNothing) {
  TraceEnvironment trace;
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p = TraceParameters();
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                              &device),
            D3D_OK);
  TraceDevice* traced = trace.Device();
  // Installed only after the device exists, so creation itself is not made to fail.
  trace.Config().failWhen = [](const TraceCall& call) {
    // rfind with position 0 tests whether the name starts with "Get". Those calls keep their real
    // verdict, which the GetLight check below depends on; any other call the predicate sees fails
    // with E_FAIL.
    return call.name.rfind("Get", 0) == 0 ? S_OK : E_FAIL;
  };
  // The values used from here on differ from the defaults checked below, such as 3 against 0 for
  // _41 or 7 against 0 for the material's power. A value equal to its default could not show
  // whether the state had been changed.
  D3DMATRIX m = IdentityMatrix();
  m._41 = 3.0f;
  const D3DVIEWPORT8 viewport{1, 2, 10, 10, 0.0f, 1.0f};
  D3DMATERIAL8 material{};
  material.Power = 7.0f;
  const D3DLIGHT8 light = Light(D3DLIGHT_DIRECTIONAL, 1, 0, 0);
  const float constants[4] = {1, 2, 3, 4};
  D3DGAMMARAMP ramp{};
  // Expecting E_FAIL and not D3DERR_INVALIDCALL also shows that the arguments passed the device's
  // own checks and that the configuration gave the verdict.
  EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), E_FAIL);
  EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD), E_FAIL);
  EXPECT_EQ(device->SetTransform(D3DTS_WORLD, &m), E_FAIL);
  EXPECT_EQ(device->SetViewport(&viewport), E_FAIL);
  EXPECT_EQ(device->SetMaterial(&material), E_FAIL);
  EXPECT_EQ(device->SetLight(2, &light), E_FAIL);
  EXPECT_EQ(device->LightEnable(0, TRUE), E_FAIL);
  EXPECT_EQ(device->SetVertexShader(0x144), E_FAIL);
  EXPECT_EQ(device->SetVertexShaderConstant(4, constants, 1), E_FAIL);
  // Returns nothing, so only the ramp read back below can show that it had no effect. The ramp
  // sent is all zeros, and its top entry is compared with that of the identity ramp.
  device->SetGammaRamp(0, &ramp);
  EXPECT_EQ(device->BeginScene(), E_FAIL);

  EXPECT_EQ(traced->RenderState(D3DRS_LIGHTING), TRUE);
  EXPECT_EQ(traced->StageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
  EXPECT_EQ(traced->Transform(D3DTS_WORLD)._41, 0.0f);
  EXPECT_EQ(traced->Viewport().X, 0u);
  EXPECT_EQ(traced->Material().Power, 0.0f);
  D3DLIGHT8 got{};
  EXPECT_EQ(device->GetLight(2, &got), D3DERR_INVALIDCALL) << "no light was set";
  EXPECT_FALSE(traced->LightEnabled(0));
  EXPECT_EQ(traced->CurrentVertexShader(), 0u);
  EXPECT_EQ(traced->Constant(4)[0], 0.0f);
  EXPECT_EQ(traced->GammaRamp().red[255], IdentityGammaRamp().red[255]);
  EXPECT_FALSE(traced->InScene());
  trace.Config().failWhen = nullptr;
  device->Release();
  d3d->Release();
}

TEST(DeviceCoreRules, TheGlDeviceRefusesTheSameCalls) {
  GlTestDevice gl;
  // A machine without a suitable context skips the test instead of failing it; the trace test
  // still covers the table there.
  if (!gl.Ok()) GTEST_SKIP() << "no OpenGL 3.3 core context";
  ExpectRules(gl.Get(), "GL");
}

TEST(DeviceCoreCaps, TheTraceDeviceReportsTheCapsTheGlDeviceShipsWith) {
  GlTestDevice gl;
  if (!gl.Ok()) GTEST_SKIP() << "no OpenGL 3.3 core context";
  D3DCAPS8 shipped{};
  ASSERT_EQ(gl->GetDeviceCaps(&shipped), D3D_OK);
  // Fixed figures for the caps that the rules above depend on. The comparison at the end only
  // proves that the two devices agree, so it would miss a change made to both.
  EXPECT_EQ(shipped.MaxTextureBlendStages, 2u);
  EXPECT_EQ(shipped.MaxSimultaneousTextures, 2u);
  EXPECT_EQ(shipped.MaxActiveLights, 1u);
  EXPECT_EQ(shipped.MaxStreams, 1u);
  EXPECT_EQ(shipped.MaxPointSize, 1.0f);

  TraceEnvironment trace;
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DCAPS8 traced{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &traced), D3D_OK);
  d3d->Release();
  // Checked before the line below overwrites it with the GL device's limit.
  EXPECT_EQ(traced.MaxTextureWidth, 2048u);
  // Only what a context decides may differ: the texture limit and the anisotropy.
  traced.MaxTextureWidth = shipped.MaxTextureWidth;
  traced.MaxTextureHeight = shipped.MaxTextureHeight;
  traced.MaxAnisotropy = shipped.MaxAnisotropy;
  // The ordinal is taken over too, so it plays no part in the comparison.
  traced.AdapterOrdinal = shipped.AdapterOrdinal;
  static_assert(sizeof(D3DCAPS8) % 4 == 0, "caps of 4-byte fields, without padding");
  // Compares all remaining fields bit for bit, floats included. A failure tells that some cap
  // differs but not which one.
  EXPECT_EQ(std::memcmp(&traced, &shipped, sizeof traced), 0);
}

TEST(DeviceCoreCaps, ConfiguredCapsMakeTheTraceDeviceMorePermissive) {
  TraceEnvironment trace;
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p = TraceParameters();
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                              &device),
            D3D_OK);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(56, 0, 0x144, D3DPOOL_MANAGED, &vb), D3D_OK);
  // Light 0 stays on for the rest of the test, so enabling light 1 asks for a second active light
  // both before and after the caps are raised.
  ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
  EXPECT_EQ(device->LightEnable(1, TRUE), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetStreamSource(1, vb, 28), D3DERR_INVALIDCALL);
  IDirect3DTexture8* wide = nullptr;
  // 4096 is past the default width limit of 2048, while the height of 16 is well within it.
  EXPECT_EQ(device->CreateTexture(4096, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &wide),
            D3DERR_INVALIDCALL);

  // The caps are read live, on the device already made.
  D3DCAPS8& caps = trace.Config().adapters[0].caps;
  caps.MaxActiveLights = 8;
  caps.MaxStreams = 16;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  EXPECT_EQ(device->LightEnable(1, TRUE), D3D_OK);
  EXPECT_EQ(device->SetStreamSource(1, vb, 28), D3D_OK);
  EXPECT_EQ(device->CreateTexture(4096, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &wide), D3D_OK);
  BOOL on = FALSE;
  ASSERT_EQ(device->GetLightEnable(1, &on), D3D_OK);
  EXPECT_TRUE(on);

  if (wide != nullptr) wide->Release();
  // Stream 1 is cleared before the buffer and the device are released, so the binding does not
  // outlast this test's use of the buffer.
  device->SetStreamSource(1, nullptr, 0);
  vb->Release();
  device->Release();
  d3d->Release();
}

// The GL device lights with the one light that is on, whatever its index.
TEST(GlDeviceLights, TheLightOnLightsWhateverItsIndex) {
  struct LitVertex {  // FVF 0x152
    float x, y, z, nx, ny, nz;
    D3DCOLOR color;
    float u, v;
  };
  GlTestDevice gl;
  if (!gl.Ok()) GTEST_SKIP() << "no OpenGL 3.3 core context";
  gl->SetRenderState(D3DRS_ZENABLE, FALSE);
  gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Selects the second argument, the lit vertex colour, so the pixel read back shows the lighting
  // result with no texture mixed in.
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  D3DMATERIAL8 material{};
  // Only the diffuse colour is set. Ambient and emissive stay zero and add no light of their own.
  material.Diffuse = {1, 1, 1, 1};
  gl->SetMaterial(&material);
  // The normals point up and the light shines straight down, so the cosine between normal and
  // reversed light direction is 1 and the brightness equals the light's strength.
  const LitVertex quad[4] = {{-1, 1, 0.5f, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                             {1, 1, 0.5f, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                             {-1, -1, 0.5f, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                             {1, -1, 0.5f, 0, 1, 0, 0xFFFFFFFF, 0, 0}};
  // Light from straight above at a quarter, half or full strength, by index.
  const struct {
    DWORD index;
    float strength;
  } lights[] = {{0, 0.25f}, {3, 0.5f}, {6, 1.0f}};
  // All three lights are set before any is enabled. A device that took light 0 whichever was on
  // would then show about 64 in each round.
  for (const auto& l : lights) {
    D3DLIGHT8 light = Light(D3DLIGHT_DIRECTIONAL, 0, -1, 0);
    light.Diffuse = {l.strength, l.strength, l.strength, 0};
    ASSERT_EQ(gl->SetLight(l.index, &light), D3D_OK);
  }
  for (const auto& l : lights) {
    ASSERT_EQ(gl->LightEnable(l.index, TRUE), D3D_OK);
    gl->BeginScene();
    gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    gl->SetVertexShader(0x152);
    ASSERT_EQ(gl->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex)), D3D_OK);
    gl->EndScene();
    gl.Present();
    // Only one light may be on at a time, so the next round's LightEnable would be refused without
    // this.
    gl->LightEnable(l.index, FALSE);
    // Rounds to the nearest byte: 0.25 gives 64, 0.5 gives 128 and 1.0 gives 255. These lie much
    // further apart than the tolerance of 2, so one light cannot pass for another, nor can the
    // black of the clear.
    const int expected = static_cast<int>(l.strength * 255 + 0.5f);
    EXPECT_NEAR(gl.Pixel(32, 32).g, expected, 2) << "light " << l.index;
  }
}

}  // namespace
