// States that differ only in what no shader computes draw through one program, with the same
// pixels; states that do differ still get a program of their own.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gl_test_device.h"

namespace {

struct ScreenVertex {  // FVF 0x144: XYZRHW | DIFFUSE | TEX1
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

struct BareScreenVertex {  // FVF 0x104: XYZRHW | TEX1, no colour
  float x, y, z, rhw;
  float u, v;
};

struct LitVertex {  // FVF 0x152: XYZ | NORMAL | DIFFUSE | TEX1
  float x, y, z, nx, ny, nz;
  D3DCOLOR color;
  float u, v;
};

struct LitVertex2 {  // FVF 0x252: XYZ | NORMAL | DIFFUSE | TEX2
  float x, y, z, nx, ny, nz;
  D3DCOLOR color;
  float u, v, u2, v2;
};

template <typename V>
void Draw(IDirect3DDevice8* device, const std::vector<V>& vertices, DWORD fvf) {
  IDirect3DVertexBuffer8* vb = nullptr;
  const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(V));
  ASSERT_EQ(device->CreateVertexBuffer(bytes, 0, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, vertices.data(), bytes);
  vb->Unlock();
  device->SetVertexShader(fvf);
  device->SetStreamSource(0, vb, sizeof(V));
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

std::vector<ScreenVertex> ScreenQuad(D3DCOLOR c) {
  return {{0, 0, 0.5f, 1, c, 0, 0},
          {32, 0, 0.5f, 1, c, 1, 0},
          {0, 32, 0.5f, 1, c, 0, 1},
          {32, 32, 0.5f, 1, c, 1, 1}};
}

IDirect3DTexture8* Solid(IDirect3DDevice8* device, DWORD texel) {
  IDirect3DTexture8* tex = nullptr;
  EXPECT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT rect{};
  tex->LockRect(0, &rect, nullptr, 0);
  std::memcpy(rect.pBits, &texel, 4);
  tex->UnlockRect(0);
  return tex;
}

class GlProgramSharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.Ok()) << "no OpenGL 3.3 core context";
    gl->SetRenderState(D3DRS_ZENABLE, FALSE);
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
  // Draws one frame with `draw` and returns the pixel at the quad's centre.
  Rgba Frame(const std::function<void()>& draw) {
    gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    gl->BeginScene();
    draw();
    gl->EndScene();
    gl.Present();
    return gl.Pixel(16, 16);
  }
  GlTestDevice gl{32, 32};
};

void ExpectSame(const Rgba& got, const Rgba& want, const std::string& what) {
  EXPECT_EQ(got.r, want.r) << what;
  EXPECT_EQ(got.g, want.g) << what;
  EXPECT_EQ(got.b, want.b) << what;
}

// Each case reaches its reference picture through other states; none may compile or link (the
// reference's program exists already: each case's states are new to the device).
TEST_F(GlProgramSharingTest, StatesThatChangeNoShaderCodeShareTheProgram) {
  IDirect3DTexture8* grey = Solid(gl.Get(), 0xFF808080u);
  IDirect3DTexture8* white = Solid(gl.Get(), 0xFFFFFFFFu);
  IDirect3DDevice8* d = gl.Get();
  auto baseline = [&] {
    d->SetTexture(0, grey);
    d->SetTexture(1, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  };
  // The reference draws with `setup` after the baseline, the case with `change` after that.
  struct Case {
    const char* what;
    std::function<void()> setup, change;
    bool bareFormat;  // the case draws the quad as 0x104 (no colour), the reference as 0x144
  };
  const auto none = [] {};
  const Case cases[] = {
      {"a disabled stage's coordinate index and arguments", none,
       [&] {
         d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
         d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
       },
       false},
      {"an untextured second stage modulating CURRENT", none,
       [&] { d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE); }, false},
      {"an argument its op does not read",
       [&] { d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1); },
       [&] { d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR); }, false},
      {"an alpha op nothing reads (no alpha test, no blending, no alpha in the target)", none,
       [&] { d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE); }, false},
      {"no texture instead of a white one on stage 0", [&] { d->SetTexture(0, white); },
       [&] { d->SetTexture(0, nullptr); }, false},
      {"a format without a diffuse colour after one with it", none, none, true},
  };
  // The reference draws in white from a format with colours.
  auto draw = [&](bool bare) {
    if (bare) {
      Draw(d, ScreenQuad(0xFFFF0000), 0x144);  // a red draw first: its colour must not linger
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      const std::vector<BareScreenVertex> quad = {{0, 0, 0.5f, 1, 0, 0},
                                                  {32, 0, 0.5f, 1, 1, 0},
                                                  {0, 32, 0.5f, 1, 0, 1},
                                                  {32, 32, 0.5f, 1, 1, 1}};
      Draw(d, quad, 0x104);
    } else {
      Draw(d, ScreenQuad(0xFFFFFFFF), 0x144);
    }
  };
  for (const Case& c : cases) {
    baseline();
    c.setup();
    const Rgba want = Frame([&] { draw(false); });
    const GlCounters before = GlBackendCounters();
    c.change();
    const Rgba got = Frame([&] { draw(c.bareFormat); });
    EXPECT_EQ(GlBackendCounters().glslCompiles, before.glslCompiles) << c.what;
    EXPECT_EQ(GlBackendCounters().programLinks, before.programLinks) << c.what;
    ExpectSame(got, want, c.what);
  }
  // A state that does change the code still builds a program of its own.
  baseline();
  const GlCounters before = GlBackendCounters();
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  Frame([&] { draw(false); });
  EXPECT_GT(GlBackendCounters().programLinks, before.programLinks);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetTexture(0, nullptr);
  grey->Release();
  white->Release();
}

// A lit mesh with one coordinate set and one with two draw through one program and give the
// same pixels when the second stage is off.
TEST_F(GlProgramSharingTest, LitMeshesWithOneAndTwoCoordinateSetsShareAProgram) {
  IDirect3DDevice8* d = gl.Get();
  IDirect3DTexture8* tex = Solid(d, 0xFFC0A080u);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
  D3DMATERIAL8 material{};
  material.Diffuse = {0.9f, 0.9f, 0.9f, 1};
  material.Ambient = {0.5f, 0.5f, 0.5f, 1};
  d->SetMaterial(&material);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.8f, 0.8f, 0.8f, 0};
  light.Direction = {0, -0.6f, 0.8f};
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  d->SetTexture(0, tex);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  const D3DCOLOR c = 0xFF80C0FF;
  const std::vector<LitVertex> one = {{-1, 1, 0.5f, 0, 1, 0, c, 0, 0},
                                      {1, 1, 0.5f, 0, 1, 0, c, 1, 0},
                                      {-1, -1, 0.5f, 0, 1, 0, c, 0, 1},
                                      {1, -1, 0.5f, 0, 1, 0, c, 1, 1}};
  std::vector<LitVertex2> two;
  for (const LitVertex& v : one) {
    two.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.color, v.u, v.v, 0.25f, 0.75f});
  }
  const Rgba first = Frame([&] { Draw(d, one, 0x152); });
  const GlCounters before = GlBackendCounters();
  const Rgba second = Frame([&] { Draw(d, two, 0x252); });
  EXPECT_EQ(GlBackendCounters().glslCompiles, before.glslCompiles);
  EXPECT_EQ(GlBackendCounters().programLinks, before.programLinks);
  ExpectSame(second, first, "TEX2 mesh against the TEX1 mesh");
  EXPECT_GT(first.r + first.g + first.b, 0) << "the lit quad was drawn";
  d->SetTexture(0, nullptr);
  tex->Release();
}

}  // namespace
